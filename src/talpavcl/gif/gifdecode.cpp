// LZW decoding of one image's data, drawn row by row onto the target bitmap.
#include <algorithm>
#include <cstring>
#include <utility>

#include "gifread.h"
#include "moxgif.h"
#include "platform/scope.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "code bits and a string's pixels are taken eight bytes at a time, lowest first");

namespace {

constexpr int kMaxCodeWidth = 12;
constexpr int kTableSize = GIFCodeTable::kSize;
// Room behind a row for a string that starts at its last pixel (at most one
// pixel for each table entry) and for the eight-byte stores that write it.
constexpr std::size_t kRowSlack = kTableSize + 8;

std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Store64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, sizeof v); }

int ChunkPrefix(std::uint32_t meta) { return int(meta & 0xFFF); }
int LengthMinusOne(std::uint32_t meta) { return int((meta >> 12) & 0xFFF); }
int FirstPixel(std::uint32_t meta) { return int(meta >> 24); }
std::uint32_t MakeMeta(int chunkPrefix, int lengthMinusOne, int first) {
  return std::uint32_t(chunkPrefix) | std::uint32_t(lengthMinusOne) << 12 |
         std::uint32_t(first) << 24;
}

// Writes the string of `code` at `out`, eight pixels a store from its end
// back to its start; the first store may write up to seven bytes beyond it.
inline void WriteString(const GIFCodeTable& table, int code, std::uint32_t meta,
                        std::uint8_t* out) {
  std::uint8_t* at = out + (LengthMinusOne(meta) & ~7);
  for (;;) {
    Store64(at, table.Suffix[code]);
    if (at == out) return;
    at -= 8;
    code = ChunkPrefix(meta);
    meta = table.Meta[code];
  }
}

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

// The image's data sub-blocks as one run of bytes, so that codes are taken
// from it eight bytes at a time. A sub-block is read together with the size
// byte of the next, one read of the stream each, and the stream stops right
// behind the block terminator.
class moxGIF::DataBytes {
 public:
  DataBytes(TStream& stream, std::uint8_t* buffer)
      : FStream(stream), FBuffer(buffer), FEnd(buffer) {
    std::uint8_t size = 0;
    FTruncated = FStream.Read(&size, 1) != 1;
    FNext = size;
  }

  const std::uint8_t* End() const { return FEnd; }
  // The file ended before the block terminator: running out of bytes is an error.
  bool Truncated() const { return FTruncated; }

  // Keeps the bytes from `from` on, moved to the front, and appends
  // sub-blocks while they fit; returns the new place of `from`.
  const std::uint8_t* Refill(const std::uint8_t* from) {
    const std::size_t kept = std::size_t(FEnd - from);
    std::memmove(FBuffer, from, kept);
    FEnd = FBuffer + kept;
    while (FNext != 0 && !FTruncated && FEnd + 256 <= FBuffer + kGIFDataBufferSize) ReadNext();
    return FBuffer;
  }

  // Reads and drops the sub-blocks up to the terminator.
  void SkipRest() {
    while (FNext != 0 && !FTruncated) {
      FEnd = FBuffer;
      ReadNext();
    }
    if (FTruncated) ThrowInvalidGIF(GIFFault::EndsInImageData);
  }

 private:
  void ReadNext() {
    const std::size_t size = std::size_t(FNext);
    const std::size_t got = FStream.Read(FEnd, size + 1);
    if (got <= size) {
      FEnd += got;
      FTruncated = true;
      return;
    }
    FEnd += size;
    FNext = *FEnd;
  }

  TStream& FStream;
  std::uint8_t* const FBuffer;
  std::uint8_t* FEnd;
  int FNext = 0;  // size of the sub-block not yet read; 0 once the terminator is
  bool FTruncated = false;
};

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

// The codes of one image, read from the data (least significant bit first,
// running across sub-block boundaries) until the end code or the end of
// the data. The state lives in locals, so that it stays in registers while
// pixels are stored; rows go out through PlaceLongString.
void moxGIF::DecodeCodes(DataBytes& data, const int minCodeSize) {
  GIFCodeTable& table = *FCodeTable;
  const int clear = 1 << minCodeSize;
  // The roots never change: entries below the clear code are never added.
  for (int i = 0; i < clear; ++i) {
    table.Suffix[i] = std::uint64_t(i);
    table.Meta[i] = MakeMeta(0, 0, i);
  }
  int width = 0, next = 0;
  std::uint32_t mask = 0;
  auto resetTable = [&] {
    width = minCodeSize + 1;
    next = clear + 2;
    mask = (1u << width) - 1;
  };
  auto addEntry = [&](int prefix, int pixel) {
    if (next >= kTableSize) return;  // full until the next clear code
    const std::uint32_t meta = table.Meta[prefix];
    const int length = LengthMinusOne(meta) + 1;  // the new entry's, minus one
    if (length & 7) {
      table.Suffix[next] = table.Suffix[prefix] | std::uint64_t(pixel) << (8 * (length & 7));
      table.Meta[next] = MakeMeta(ChunkPrefix(meta), length, FirstPixel(meta));
    } else {
      table.Suffix[next] = std::uint64_t(pixel);
      table.Meta[next] = MakeMeta(prefix, length, FirstPixel(meta));
    }
    if (++next > int(mask) && width < kMaxCodeWidth) {
      ++width;
      mask = mask << 1 | 1;
    }
  };

  std::uint8_t* row = FRow;
  int position = FRowPosition;
  // A string that ends before the row's last pixel is simply written; one
  // that completes the row (or any, once the rows are placed) goes through
  // PlaceLongString.
  auto limit = [this] { return FRowsPlaced ? 0 : FImageWidth - 1; };
  int room = limit();
  auto outputCode = [&](int code) {
    const std::uint32_t meta = table.Meta[code];
    if (position + LengthMinusOne(meta) < room) {
      WriteString(table, code, meta, row + position);
      position += LengthMinusOne(meta) + 1;
    } else {
      position = PlaceLongString(code, position);
      row = FRow;
      room = limit();
    }
  };

  const std::uint8_t* in = data.End();
  const std::uint8_t* end = in;
  std::uint64_t bits = 0;  // data bits not yet taken, the next code's lowest
  int count = 0;           // how many of them; bits above may hold the bytes that follow
  resetTable();
  int previous = -1;
  for (;;) {
    if (count < width) {
      if (end - in >= 8) {
        bits |= Load64(in) << count;
        in += (63 - count) >> 3;
        count |= 56;
      } else {
        in = data.Refill(in);
        end = data.End();
        for (; count <= 56 && in < end; count += 8) bits |= std::uint64_t(*in++) << count;
        if (count < width) {
          if (data.Truncated()) ThrowInvalidGIF(GIFFault::EndsInImageData);
          break;  // the codes have ended
        }
      }
    }
    const int code = int(std::uint32_t(bits) & mask);
    bits >>= width;
    count -= width;

    if (code == clear) {
      resetTable();
      previous = -1;
      continue;
    }
    if (code == clear + 1) {
      data.SkipRest();
      break;
    }
    if (code < next) {
      outputCode(code);
      if (previous >= 0) addEntry(previous, FirstPixel(table.Meta[code]));
    } else {
      if (previous < 0) ThrowInvalidGIF(GIFFault::UndefinedCode);
      const int first = FirstPixel(table.Meta[previous]);
      if (code != next) {
        outputCode(previous);
        outputCode(first);
        ThrowInvalidGIF(GIFFault::UndefinedCode);
      }
      // The previous string and its own first pixel: the entry made of
      // them is added first and then written as any other.
      addEntry(previous, first);
      outputCode(code);
    }
    previous = code;
  }
  FRowPosition = position;
}

// A string that completes the row, perhaps several: written on past the
// row's end, then every row it completes is drawn straight from the buffer.
// The last of them stays in the other buffer, the rest goes to the front
// of this one. Returns the new row position.
int moxGIF::PlaceLongString(int code, int position) {
  // Surplus data is still decoded, so that its codes are checked, but it
  // costs no more than its codes.
  if (FRowsPlaced) return position;
  const GIFCodeTable& table = *FCodeTable;
  WriteString(table, code, table.Meta[code], FRow + position);
  const int end = position + LengthMinusOne(table.Meta[code]) + 1;
  int at = 0;
  while (end - at >= FImageWidth) {
    RowFinished(FRow + at);
    at += FImageWidth;
    if (FRowsPlaced) return 0;
  }
  const int rest = end - at;
  std::memcpy(FLastRow, FRow + at, std::size_t(rest));
  if (at > FImageWidth) std::memcpy(FRow, FRow + at - FImageWidth, std::size_t(FImageWidth));
  std::swap(FRow, FLastRow);
  return rest;
}

void moxGIF::RowFinished(const std::uint8_t* pixels) {
  // A huge image takes seconds; a stop request is seen within a row.
  PollMessages();
  if (StopRequested()) ThrowGIFStopped();
  EmitRows(pixels, TransparencyInForce() || CopiesAtTheEnd() ? 1 : kPassRows[FPass]);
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

void moxGIF::EmitRows(const std::uint8_t* pixels, int count) {
  const int rows = std::min(count, FImageHeight - FCurrentRow);
  const int width = std::min(FImageWidth, FBitmap->Width() - FImageLeft);
  if (rows <= 0 || width <= 0) return;
  const int top = FImageTop + FCurrentRow;
  const int bottom = std::min(top + rows, FBitmap->Height());
  if (top >= bottom) return;

  std::uint32_t* const first = FBitmap->ScanLine(top) + FImageLeft;
  if (TransparencyInForce()) {
    const std::uint8_t transparent = FTransparentIndex;
    const std::uint32_t* const colors = FOpaqueColors;
    for (int y = top; y < bottom; ++y) {
      std::uint32_t* const dest = FBitmap->ScanLine(y) + FImageLeft;
      for (int x = 0; x < width; ++x)
        if (pixels[x] != transparent) dest[x] = colors[pixels[x]];
    }
  } else if (RasterOp == TCopyMode::cmSrcCopy) {
    const std::uint32_t* const colors = FRowColors;
    for (int x = 0; x < width; ++x) first[x] = colors[pixels[x]];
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
  std::memcpy(FRow + FRowPosition, FLastRow + FRowPosition,
              std::size_t(FImageWidth - FRowPosition));
  const std::uint8_t* const pixels = FRow;
  std::uint32_t* const dest = FBitmap->ScanLine(y) + FImageLeft;
  for (int x = 0; x < width; ++x) dest[x] = FRowColors[pixels[x]];
}

void moxGIF::DecodeImageData(TStream& stream, const ColorTable* table, bool interlaced) {
  std::uint8_t minCodeSize;
  ReadGIFBytes(stream, &minCodeSize, 1, GIFFault::EndsInImageData);
  FEndFlag = 0;
  if (FImageWidth == 0) {  // no row to put a pixel in
    SkipSubBlocks(stream);
    return;
  }
  // Wider codes than 12 bits, or more roots than the table holds.
  if (minCodeSize > kMaxCodeWidth - 1) ThrowInvalidGIF(GIFFault::CodeSize);

  SetRowColors(table);
  const std::size_t room = std::size_t(FImageWidth) + kRowSlack;
  FRowBuffers.reset(new std::uint8_t[2 * room]());
  FRow = FRowBuffers.get();
  FLastRow = FRow + room;
  FPass = interlaced ? 1 : 0;
  FRowPosition = 0;
  FCurrentRow = 0;
  FRowsPlaced = FImageHeight == 0;

  // Also when the data turns out bad: the picture keeps what was drawn.
  bool decoded = false;
  const TOnExit copies([this, &decoded] {
    if (!decoded) DrawInterlaceCopies();
  });

  DataBytes data(stream, FDataBuffer.get());
  DecodeCodes(data, minCodeSize);
  decoded = true;
  DrawInterlaceCopies();
  FlushPartialRow();
  FRowBuffers.reset();
}
