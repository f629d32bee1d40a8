// LZW decoding of one image's data, drawn row by row onto the target bitmap.
#include <algorithm>
#include <cstring>

#include "gifread.h"
#include "moxgif.h"

namespace {

constexpr int kMaxCodeWidth = 12;
constexpr int kTableSize = 1 << kMaxCodeWidth;

// A ternary raster operation on 24-bit pixels, as GDI applies it. The
// pattern is the white brush that a memory DC holds.
std::uint32_t ApplyRop3(TCopyMode rop, std::uint32_t source, std::uint32_t dest) {
  const unsigned table = (std::uint32_t(rop) >> 16) & 0xFF;
  std::uint32_t result = 0;
  for (unsigned i = 4; i < 8; ++i)  // minterms with the pattern bit set
    if (table & (1u << i)) result |= ((i & 2) ? source : ~source) & ((i & 1) ? dest : ~dest);
  return result & 0xFFFFFF;
}

// Interlaced rows: where each pass starts, how far apart its rows are, and
// how many rows each of them fills while the finer passes are still to come.
constexpr int kPassStart[5] = {0, 0, 4, 2, 1};
constexpr int kPassStep[5] = {1, 8, 8, 4, 2};
constexpr int kPassRows[5] = {1, 8, 4, 2, 1};

}  // namespace

void moxGIF::SetRowColors(const ColorTable* table) {
  const std::size_t count = table ? std::min<std::size_t>(table->Count(), 256) : 0;
  for (std::size_t i = 0; i < 256; ++i) {
    std::uint32_t pixel = 0;  // beyond the table: black
    if (i < count) {
      const ColorEntry& e = table->Entries[i];
      pixel = (std::uint32_t(e.Red) << 16) | (std::uint32_t(e.Green) << 8) | e.Blue;
    }
    FRowColors[i] = pixel;
    // Under transparency an opaque pixel is drawn onto black (the mask's SRCAND
    // leaves it so) and survives the later steps unchanged.
    FOpaqueColors[i] = ApplyRop3(RasterOp, pixel, 0);
  }
}

int moxGIF::ReadSubBlock(TStream& stream, std::uint8_t* buffer, GIFFault ending) {
  std::uint8_t size;
  ReadGIFBytes(stream, &size, 1, ending);
  if (size) ReadGIFBytes(stream, buffer, size, ending);
  FEndFlag = size == 0;
  return size;
}

// Tops the bit window up from the data sub-blocks, which form one byte
// sequence whatever their sizes; codes run across their boundaries.
void moxGIF::FillBitWindow(TStream& stream) {
  while (FBitCount <= 56) {
    if (FSubBlockPosition < FSubBlockLength) {
      FBitWindow |= std::uint64_t(FBlockBuffer[std::size_t(FSubBlockPosition++)]) << FBitCount;
      FBitCount += 8;
    } else if (FEndFlag) {
      return;
    } else {
      FSubBlockLength = ReadSubBlock(stream, FBlockBuffer.get(), GIFFault::EndsInImageData);
      FSubBlockPosition = 0;
    }
  }
}

// Codes are packed least significant bit first; -1 once the data holds too
// few bits for another one.
inline int moxGIF::ReadCode(TStream& stream) {
  if (FBitCount < FCodeWidth) {
    FillBitWindow(stream);
    if (FBitCount < FCodeWidth) return -1;
  }
  const int code = int(FBitWindow & std::uint64_t(FCodeMask));
  FBitWindow >>= FCodeWidth;
  FBitCount -= FCodeWidth;
  return code;
}

void moxGIF::ResetTable() {
  FCodeWidth = FMinCodeSize + 1;
  FClearCode = 1 << FMinCodeSize;
  FNextFreeCode = FClearCode + 2;
  FCodeMask = (1 << FCodeWidth) - 1;
  for (int i = 0; i < FClearCode; ++i)
    FCodeTable[std::size_t(i)] = {-1, -1, 1, std::uint8_t(i), std::uint8_t(i)};
}

inline void moxGIF::AddEntry(int prefix, int pixel) {
  if (FNextFreeCode >= kTableSize || prefix < 0) return;
  const CodeEntry& head = FCodeTable[std::size_t(prefix)];
  FCodeTable[std::size_t(FNextFreeCode)] = {
      std::int16_t(prefix), -1, std::uint16_t(head.Length + 1), std::uint8_t(pixel), head.First};
  ++FNextFreeCode;
  if (FNextFreeCode >= (1 << FCodeWidth) && FCodeWidth < kMaxCodeWidth) {
    ++FCodeWidth;
    FCodeMask = (1 << FCodeWidth) - 1;
  }
}

// Every prefix is a smaller code than its entry, so every walk ends.
inline int moxGIF::OutputCode(int code) {
  CodeEntry* const table = FCodeTable.get();
  // Surplus data is still decoded, so that its codes are checked, but a
  // long run of it must cost no more than its codes.
  if (FRowsPlaced) return table[code].First;
  const int length = table[code].Length;
  if (length < FImageWidth - FRowPosition) {
    // The common case, a string that ends inside this row: written from its
    // end back to its root, one step per pixel.
    std::uint8_t* const out = FRowBuffer.get() + FRowPosition;
    int entry = code;
    for (int i = length - 1; i > 0; --i) {
      out[i] = table[entry].Suffix;
      entry = table[entry].Prefix;
    }
    out[0] = table[entry].Suffix;
    FRowPosition += length;
    return out[0];
  }
  // A string that fills the row, perhaps several: rows are drawn while it
  // is replayed, so it goes in order, from the root along the links left in
  // each entry on the way back from the code.
  int next = -1;
  int entry = code;
  for (;;) {
    table[entry].Link = std::int16_t(next);
    const int prefix = table[entry].Prefix;
    if (prefix < 0) break;
    next = entry;
    entry = prefix;
  }
  const int first = table[entry].Suffix;
  for (; entry >= 0; entry = table[entry].Link) {
    FRowBuffer[std::size_t(FRowPosition++)] = table[entry].Suffix;
    if (FRowPosition == FImageWidth) {
      RowFinished();
      FRowPosition = 0;
      if (FRowsPlaced) break;
    }
  }
  return first;
}

void moxGIF::RowFinished() {
  // A huge image takes seconds; a stop request is seen within a row.
  PollMessages();
  if (StopRequested() || Aborted) ThrowGIFStopped();
  EmitRows(TransparencyInForce() || CopiesAtTheEnd() ? 1 : kPassRows[FPass]);
  FCurrentRow += kPassStep[FPass];
  // A pass that starts below the image is passed over.
  while (FPass >= 1 && FPass < 4 && FCurrentRow >= FImageHeight) {
    ++FPass;
    FCurrentRow = kPassStart[FPass];
  }
  // The row position stays where it is from here on: surplus pixels would
  // otherwise carry it past any integer.
  FRowsPlaced = FCurrentRow >= FImageHeight;
}

void moxGIF::EmitRows(int count) {
  const int rows = std::min(count, FImageHeight - FCurrentRow);
  const int width = std::min(FImageWidth, FBitmap->Width() - FImageLeft);
  if (rows <= 0 || width <= 0) return;
  const int top = FImageTop + FCurrentRow;
  const int bottom = std::min(top + rows, FBitmap->Height());
  if (top >= bottom) return;

  const std::uint8_t* const pixels = FRowBuffer.get();
  std::uint32_t* const first = FBitmap->ScanLine(top) + FImageLeft;
  if (TransparencyInForce()) {
    const std::uint8_t transparent = FTransparentIndex;
    for (int y = top; y < bottom; ++y) {
      std::uint32_t* const dest = FBitmap->ScanLine(y) + FImageLeft;
      for (int x = 0; x < width; ++x)
        if (pixels[x] != transparent) dest[x] = FOpaqueColors[pixels[x]];
    }
  } else if (RasterOp == TCopyMode::cmSrcCopy) {
    for (int x = 0; x < width; ++x) first[x] = FRowColors[pixels[x]];
    for (int y = top + 1; y < bottom; ++y)
      std::memcpy(FBitmap->ScanLine(y) + FImageLeft, first, std::size_t(width) * sizeof *first);
  } else {
    for (int y = top; y < bottom; ++y) {
      std::uint32_t* const dest = FBitmap->ScanLine(y) + FImageLeft;
      for (int x = 0; x < width; ++x) dest[x] = ApplyRop3(RasterOp, FRowColors[pixels[x]], dest[x]);
    }
  }
}

// Plain copies of interlaced rows show no one anything until the image is
// done (nothing is painted meanwhile), so they are drawn once at its end,
// only where no later pass has written: the same picture for a fraction of
// the memory traffic. Other raster operations combine each copy with what
// lies under it, so they are drawn as the rows come.
bool moxGIF::CopiesAtTheEnd() const {
  return FPass > 0 && RasterOp == TCopyMode::cmSrcCopy && !TransparencyInForce();
}

void moxGIF::DrawInterlaceCopies() {
  if (!CopiesAtTheEnd()) return;
  const int width = std::min(FImageWidth, FBitmap->Width() - FImageLeft);
  const int height = std::min(FImageHeight, FBitmap->Height() - FImageTop);
  if (width <= 0 || height <= 0) return;
  // Whether pass p got as far as writing its row r.
  auto written = [this](int p, int r) { return FPass > p || (FPass == p && r < FCurrentRow); };
  for (int y = 0; y < height; ++y) {
    // The rows of the passes that write row y, coarsest first; the last
    // pass is the row's own.
    int from[5] = {};
    int own = 0;
    for (int p = 1; p <= 4 && own == 0; ++p) {
      if (y < kPassStart[p]) continue;
      from[p] = y - (y - kPassStart[p]) % kPassStep[p];
      if (from[p] == y) own = p;
    }
    if (written(own, y)) continue;
    for (int p = own - 1; p >= 1; --p) {
      if (y >= from[p] + kPassRows[p] || !written(p, from[p])) continue;
      std::memcpy(FBitmap->ScanLine(FImageTop + y) + FImageLeft,
                  FBitmap->ScanLine(FImageTop + from[p]) + FImageLeft,
                  std::size_t(width) * sizeof(std::uint32_t));
      break;
    }
  }
}

// The row the data ended in: the new values and what the row before left
// behind them, copied plainly, without transparency or RasterOp.
void moxGIF::FlushPartialRow() {
  if (FRowPosition == 0 || FCurrentRow >= FImageHeight) return;
  const int y = FImageTop + FCurrentRow;
  const int width = std::min(FImageWidth, FBitmap->Width() - FImageLeft);
  if (y >= FBitmap->Height() || width <= 0) return;
  const std::uint8_t* const pixels = FRowBuffer.get();
  std::uint32_t* const dest = FBitmap->ScanLine(y) + FImageLeft;
  for (int x = 0; x < width; ++x) dest[x] = FRowColors[pixels[x]];
}

void moxGIF::DecodeImageData(TStream& stream, const ColorTable* table, bool interlaced) {
  std::uint8_t minCodeSize;
  ReadGIFBytes(stream, &minCodeSize, 1, GIFFault::EndsInImageData);
  FSubBlockLength = 0;
  FSubBlockPosition = 0;
  FEndFlag = 0;
  if (FImageWidth == 0) {  // no row to put a pixel in
    SkipSubBlocks(stream);
    return;
  }
  // Wider codes than 12 bits, or more roots than the table holds.
  if (minCodeSize > kMaxCodeWidth - 1) ThrowInvalidGIF(GIFFault::CodeSize);

  SetRowColors(table);
  FRowBuffer.reset(new std::uint8_t[(std::size_t(FImageWidth) + 3) & ~std::size_t(3)]());
  FPass = interlaced ? 1 : 0;
  FRowPosition = 0;
  FCurrentRow = 0;
  FRowsPlaced = FImageHeight == 0;
  FMinCodeSize = minCodeSize;

  FBitWindow = 0;
  FBitCount = 0;

  // Also when the data turns out bad: the picture keeps what was drawn.
  struct Copies {
    moxGIF& gif;
    bool done = false;
    ~Copies() {
      if (!done) gif.DrawInterlaceCopies();
    }
  } copies{*this};

  ResetTable();
  int previous = -1;
  for (;;) {
    const int code = ReadCode(stream);
    if (code < 0) break;
    if (code == FClearCode) {
      ResetTable();
      previous = -1;
      continue;
    }
    if (code == FClearCode + 1) {
      SkipSubBlocks(stream);
      break;
    }
    if (code < FNextFreeCode) {
      AddEntry(previous, OutputCode(code));
    } else {
      if (previous < 0) ThrowInvalidGIF(GIFFault::UndefinedCode);
      const int first = OutputCode(previous);
      OutputCode(first);
      if (code != FNextFreeCode) ThrowInvalidGIF(GIFFault::UndefinedCode);
      AddEntry(previous, first);
    }
    previous = code;
  }
  copies.done = true;
  DrawInterlaceCopies();
  FlushPartialRow();
  FRowBuffer.reset();
}
