#include "moxgif.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "gifread.h"
#include "platform/scope.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr std::size_t kBlockBufferSize = 1027;

// What a file without a Global Color Table is drawn with: the display's
// system palette, none on a display without one.
ColorTablePtr SystemPalette() {
  auto table = std::make_unique<ColorTable>();
#ifdef _WIN32
  if (HDC dc = GetDC(nullptr)) {
    PALETTEENTRY entries[255];
    UINT count = 0;
    // Elsewhere count stays 0 and the table comes back empty; PaletteColor then answers black for
    // every index.
    if (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)
      count = GetSystemPaletteEntries(dc, 0, 255, entries);
    ReleaseDC(nullptr, dc);
    for (UINT i = 0; i < count && i < 255; ++i)
      table->Entries.push_back({entries[i].peRed, entries[i].peGreen, entries[i].peBlue, 0});
  }
#endif
  return table;
}

}  // namespace

moxGIF::moxGIF(TComponent* owner) : TComponent(owner) {}

// Defined here because deleting FCodeTable needs the complete GIFCodeTable, which the header only
// declares.
moxGIF::~moxGIF() = default;

void moxGIF::SetPalette(ColorTablePtr palette) { FPalette = std::move(palette); }

bool moxGIF::ReadHeader(TStream& stream) {
  std::uint8_t header[13];  // Header and Logical Screen Descriptor
  // Only the three letters are compared; the version after them may be anything.
  if (stream.Read(header, sizeof header) != sizeof header || std::memcmp(header, "GIF", 3) != 0)
    return false;
  const std::uint8_t packed = header[10];
  const int backgroundIndex = header[11];
  const bool global = (packed & 0x80) != 0;
  // The low three bits give the size: 0 means 2 entries, 7 means 2 << 7 = 256, the most rgb has
  // room for.
  const int count = global ? 2 << (packed & 7) : 0;
  std::uint8_t rgb[3 * 256];
  if (stream.Read(rgb, std::size_t(3 * count)) != std::size_t(3 * count)) return false;
  // A header read from a handler while a stream is decoded must not change
  // the palette and background that stream's blocks are drawn with.
  if (FCodeTable) return true;

  FScreenWidth = GIFWord(header + 6);
  FScreenHeight = GIFWord(header + 8);
  FHasGlobalColorTable = global;
  if (global) {
    SetPalette(MakeGIFColorTable(rgb, count));
    const std::uint8_t* background = rgb + 3 * backgroundIndex;
    // The index byte reaches 255 while the table may hold as few as 2 entries; past its end rgb
    // was never filled.
    BackgroundColor =
        backgroundIndex < count ? RGBColor(background[0], background[1], background[2]) : clBlack;
  } else {
    SetPalette(SystemPalette());
    // Not the previous file's colour: a picture must not depend on what was loaded before it.
    BackgroundColor = clBlack;
  }
  return true;
}

bool moxGIF::IsGIFFile(const std::string& fileName) {
  if (!Enabled) return false;
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  // This also stores what it reads: unless a load is running, palette, screen size and
  // BackgroundColor become this file's.
  return ReadHeader(stream);
}

void moxGIF::LoadFromFile(const std::string& fileName, TBitmap& bitmap,
                          const ReadContext& context) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream, bitmap, context);
}

void moxGIF::LoadFromStream(TStream& stream, TBitmap& bitmap, const ReadContext& context) {
  // The decoding state lives in this object: a load started from a handler
  // that runs while an earlier one waits out a delay would wreck it.
  if (FCodeTable) ThrowInvalidGIF(GIFFault::Busy);

  FLocalTableUsed = false;
  FPendingDisposal = 0;
  FControlPacked = 0;
  FControlDelay = 0;
  FTransparentIndex = 0;
  if (!ReadHeader(stream)) ThrowInvalidGIF(GIFFault::Header);

  const TOnExit cleanup([this] {
    FBlockBuffer.reset();
    FCodeTable.reset();
    FDataBuffer.reset();
    FRowBuffers.reset();
    FSavedArea.reset();
    FBitmap = nullptr;
    FContext = nullptr;
  });
  FBitmap = &bitmap;
  FContext = &context;
  FBlockBuffer.reset(new std::uint8_t[kBlockBufferSize]);
  FCodeTable = std::make_unique<GIFCodeTable>();
  FDataBuffer.reset(new std::uint8_t[kGIFDataBufferSize]);

  // The fill below covers every pixel.
  if (!KeepSize || bitmap.Empty()) bitmap.SetSizeForOverwrite(FScreenWidth, FScreenHeight, context);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = FillColor == clNone ? BackgroundColor : FillColor;
  canvas.FillRect(TRect(0, 0, FScreenWidth, FScreenHeight));

  bool strayZero = false;  // one block terminator too many is passed over, not two
  for (;;) {
    std::uint8_t introducer;
    // A file that ends between two blocks keeps what was drawn.
    if (stream.Read(&introducer, 1) != 1 || introducer == 0x3B) break;
    PollMessages();
    if (StopRequested()) ThrowGIFStopped();
    if (introducer == 0x21) {
      std::uint8_t label;
      ReadGIFBytes(stream, &label, 1);
      switch (label) {
        case 0x01: ReadPlainText(stream); break;
        case 0xF9: ReadGraphicControl(stream); break;
        case 0xFE: ReadComment(stream); break;
        case 0xFF: ReadApplication(stream); break;
        default: ThrowInvalidGIF(GIFFault::UnknownBlock);
      }
    } else if (introducer == 0x2C) {
      DecodeImage(stream);
    } else if (introducer != 0x00 || strayZero) {
      ThrowInvalidGIF(GIFFault::UnknownBlock);
    }
    strayZero = introducer == 0x00;
  }
}

void moxGIF::DecodeImage(TStream& stream) {
  std::uint8_t descriptor[9];
  ReadGIFBytes(stream, descriptor, sizeof descriptor);
  FImageLeft = GIFWord(descriptor);
  FImageTop = GIFWord(descriptor + 2);
  FImageWidth = GIFWord(descriptor + 4);
  FImageHeight = GIFWord(descriptor + 6);
  const std::uint8_t packed = descriptor[8];

  ColorTablePtr localTable;
  if (packed & 0x80) {
    const int count = 2 << (packed & 7);
    ReadGIFBytes(stream, FBlockBuffer.get(), std::size_t(3 * count));
    localTable = MakeGIFColorTable(FBlockBuffer.get(), count);
    FLocalTableUsed = true;
  }
  DisposeOfPrevious();
  if (Disposal() == 3) SaveArea();
  DecodeImageData(stream, localTable ? localTable.get() : FPalette.get(), (packed & 0x40) != 0);
  FinishImage();
}

void moxGIF::ReadGraphicControl(TStream& stream) {
  std::uint8_t* block = FBlockBuffer.get();
  std::memset(block, 0, 4);  // a short block leaves the fields it lacks at 0
  ReadSubBlock(stream, block);
  // Bit 0 is transparency, bit 1 user input, bits 2 to 4 the disposal: 0x0D gives transparency, no
  // user input, disposal 3.
  FControlPacked = block[0];
  FControlDelay = GIFWord(block + 1);
  FTransparentIndex = block[3];
  SkipSubBlocks(stream);
  if (!UseTransparency) FControlPacked &= ~1;
  if (!UseDelay) FControlDelay = 0;
}

void moxGIF::ReadComment(TStream& stream) {
  std::string text;
  std::uint8_t* block = FBlockBuffer.get();
  // The chain is read to its end even without a handler, as the next introducer follows it.
  while (int size = ReadSubBlock(stream, block))
    if (OnComment) text.append(reinterpret_cast<const char*>(block), std::size_t(size));
  if (OnComment) OnComment(this, text.c_str());
}

void moxGIF::ReadApplication(TStream& stream) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t* block = FBlockBuffer.get();
  while (int size = ReadSubBlock(stream, block))
    if (OnApplication) bytes.insert(bytes.end(), block, block + size);
  if (!OnApplication) return;
  // Taken before the zero byte is added, so an extension without data gives size 0 and a buffer
  // that can still be read.
  const auto size = std::uint32_t(bytes.size());
  bytes.push_back(0);
  OnApplication(this, bytes.data(), size);
}

void moxGIF::ReadPlainText(TStream& stream) {
  std::uint8_t* block = FBlockBuffer.get();
  std::memset(block, 0, 12);  // a short header leaves the fields it lacks at 0
  ReadSubBlock(stream, block);
  FImageLeft = GIFWord(block);
  FImageTop = GIFWord(block + 2);
  FImageWidth = GIFWord(block + 4);
  FImageHeight = GIFWord(block + 6);
  const int cellWidth = block[8], cellHeight = block[9];
  const int foreground = block[10], background = block[11];

  DisposeOfPrevious();
  if (Disposal() == 3) SaveArea();
  if (!DrawPlainText) {
    SkipSubBlocks(stream);
  } else {
    TCanvas& canvas = FBitmap->Canvas();
    canvas.Font.Color = PaletteColor(foreground);
    canvas.Font.Height = std::min(cellWidth, cellHeight);
    canvas.Brush.Color = PaletteColor(background);
    canvas.Brush.Style = TransparencyInForce() && FTransparentIndex == background
                             ? TBrushStyle::bsClear
                             : TBrushStyle::bsSolid;
    // 64 bits: a long text in tall cells runs far below any bitmap.
    std::int64_t x = 0, y = 0;
    while (!FEndFlag) {
      const int size = ReadSubBlock(stream, block);
      for (int i = 0; i < size; ++i) {
        // The text is 7-bit ASCII; a byte beyond it is no character of its own.
        const char c = block[i] < 0x80 ? char(block[i]) : '?';
        if (FImageTop + y < FBitmap->Height())
          canvas.TextAt(int(FImageLeft + x), int(FImageTop + y), std::string(1, c));
        x += cellWidth;
        if (x + cellWidth > FImageWidth) {
          x = 0;
          y += cellHeight;
        }
      }
    }
  }
  FinishImage();
}

void moxGIF::FinishImage() {
  FBitmap->Changed();
  if (OnFrame) OnFrame(this, TRect(0, 0, FImageWidth, FImageHeight));
  WaitForDelay();

  // Disposed of only when another block follows: the last block stays as
  // shown, as every viewer leaves it.
  FPendingDisposal = Disposal();
  FPendingRect = TRect(FImageLeft, FImageTop, FImageLeft + FImageWidth, FImageTop + FImageHeight);
  FControlPacked = 0;
  FControlDelay = 0;
  FTransparentIndex = 0;
}

void moxGIF::DisposeOfPrevious() {
  TCanvas& canvas = FBitmap->Canvas();
  switch (FPendingDisposal) {
    case 2:
      canvas.Brush.Style = TBrushStyle::bsSolid;
      canvas.Brush.Color = BackgroundColor;
      canvas.FillRect(FPendingRect);
      break;
    case 3:
      if (FSavedArea) {
        canvas.CopyMode = TCopyMode::cmSrcCopy;
        canvas.Draw(FSavedRect.Left, FSavedRect.Top, *FSavedArea);
      }
      break;
    default: break;
  }
  FPendingDisposal = 0;
  FSavedArea.reset();
}

void moxGIF::WaitForDelay() {
  const bool untilInput = UserInputFlag() && OnUserInput;
  if (!OnDelay || (FControlDelay == 0 && !untilInput)) return;
  OnDelay(this, 10u * FControlDelay, untilInput, *FContext);
  if (StopRequested()) ThrowGIFStopped();
}

// Only the part of the block that lies on the bitmap can be drawn back, so
// only that part is kept: a block far larger than the screen costs nothing.
void moxGIF::SaveArea() {
  const TRect area(FImageLeft, FImageTop, std::min(FImageLeft + FImageWidth, FBitmap->Width()),
                   std::min(FImageTop + FImageHeight, FBitmap->Height()));
  if (area.Right <= area.Left || area.Bottom <= area.Top) return;
  FSavedRect = area;
  FSavedArea = std::make_unique<TBitmap>();
  FSavedArea->SetSize(area.Right - area.Left, area.Bottom - area.Top, *FContext);
  TCanvas& saved = FSavedArea->Canvas();
  saved.CopyMode = TCopyMode::cmSrcCopy;
  saved.CopyRect(TRect(0, 0, area.Right - area.Left, area.Bottom - area.Top), FBitmap->Canvas(),
                 area);
}

void moxGIF::PollMessages() {
  if (!MessageInterval) return;
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  if (now - FLastPoll < std::int64_t(MessageInterval)) return;
  FLastPoll = now;
  if (OnPoll) OnPoll(this);
}

// Does nothing when the terminator has already been read; reading on would take the next block's
// first byte for a length.
void moxGIF::SkipSubBlocks(TStream& stream) {
  while (!FEndFlag) ReadSubBlock(stream, FBlockBuffer.get());
}

// Looks only in FPalette, so plain text is never coloured from an image's local table.
TColor moxGIF::PaletteColor(int index) const {
  if (!FPalette || std::size_t(index) >= FPalette->Count()) return clBlack;
  const ColorEntry& e = FPalette->Entries[std::size_t(index)];
  return RGBColor(e.Red, e.Green, e.Blue);
}
