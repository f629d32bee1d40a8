#include "icosource.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "neededpart.h"
#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpdecode.h"
#include "platform/bitmapfile/bmpformat.h"
#include "platform/exceptions.h"
#include "platform/failuretext.h"
#include "platform/memorybudget.h"
#include "platform/streams.h"
#include "pngsource.h"

namespace {

constexpr std::size_t kDirectoryHeader = 6, kDirectoryEntry = 16;
// The Windows program looks at no more; a real icon has a dozen or so.
constexpr std::size_t kMostIconSizes = 64;
// Enough of a picture to tell its size: a PNG's header chunk, the largest
// bitmap info header.
constexpr std::size_t kPictureStart = 124;

const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

[[noreturn]] void Broken(FaultText what) {
  throw EInvalidGraphic(FailureOf(FaultText::BrokenIcon, {what}));
}

bool IsPng(const std::uint8_t* data, std::size_t size) {
  return size >= 24 && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0;
}

std::uint32_t LoadBE32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// One picture of the icon: where its bytes lie, never past the file's end
// whatever the directory says.
struct IconPicture {
  std::uint64_t Offset = 0, Size = 0;
};

// A memory block read as a stream, not copied.
class TBlockStream : public TCustomMemoryStream {
 public:
  TBlockStream(const std::uint8_t* data, std::size_t size) { SetPointer(data, size); }
};

// The pixels as its own header tells their size, not the directory, and
// its bits a pixel: a count of 0 for a picture whose start is neither PNG
// nor a bitmap header.
struct PictureSize {
  std::uint64_t Pixels = 0;
  int Depth = 0;
};

PictureSize SizeOf(const std::uint8_t* start, std::size_t size) {
  if (IsPng(start, size)) {
    // Samples a pixel by colour type: grey, -, RGB, palette, grey and alpha, -, RGBA.
    static const int kSamples[7] = {1, 0, 3, 1, 2, 0, 4};
    const int type = size > 25 ? start[25] : 0;
    return {std::uint64_t(LoadBE32(start + 16)) * LoadBE32(start + 20),
            size > 25 && type < 7 ? start[24] * kSamples[type] : 0};
  }
  BitmapFormat format;
  if (!ReadBitmapLayout(start, size, format).Ok() || format.Width <= 0) return {};
  // The height counts the colour rows and the mask's; negative for rows top-down.
  return {std::uint64_t(format.Width) * (std::uint64_t(std::abs(std::int64_t(format.Height))) / 2),
          format.BitCount};
}

// The largest picture, then the deepest; of several alike, the first.
IconPicture Largest(const PictureFile& file) {
  const std::uint64_t fileSize = std::uint64_t(file.Stream.Size());
  const std::size_t count =
      std::min<std::size_t>(std::min<std::size_t>(LoadLE16(file.Head + 4), kMostIconSizes),
                            (file.HeadSize - kDirectoryHeader) / kDirectoryEntry);
  IconPicture largest;
  PictureSize best;
  std::uint8_t start[kPictureStart];
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = file.Head + kDirectoryHeader + i * kDirectoryEntry;
    const std::uint64_t offset = LoadLE32(entry + 12);
    if (offset >= fileSize) continue;
    const std::uint64_t size = std::min<std::uint64_t>(LoadLE32(entry + 8), fileSize - offset);
    file.Stream.Seek(std::int64_t(offset));
    const std::size_t got =
        file.Stream.Read(start, std::size_t(std::min<std::uint64_t>(size, kPictureStart)));
    const PictureSize picture = SizeOf(start, got);
    if (picture.Pixels > best.Pixels ||
        (picture.Pixels == best.Pixels && picture.Depth > best.Depth)) {
      best = picture;
      largest = {offset, size};
    }
  }
  if (best.Pixels == 0) Broken(FaultText::IconNoPicture);
  return largest;
}

// A picture in bitmap form: an info header whose height counts the colour
// rows and the mask's, the colour entries, the colour rows, then the mask
// (a bit a pixel, set where the icon is see-through). A colour profile
// embedded where the mask would start comes before it.
void DecodeBitmapPicture(const std::uint8_t* data, std::size_t size, TBitmap& whole,
                         const ReadContext& context) {
  BitmapFormat format;
  if (Failure failure = ParseBitmapInfo(data, size, format); !failure.Ok())
    throw EInvalidGraphic(failure);
  if (format.Compression != kBiRgb || format.Height < 2) Broken(FaultText::IconNotIconForm);
  format.Height /= 2;
  const std::uint64_t pixelsAt = format.PackedPixelOffset();
  const std::uint64_t rows = format.Stride() * std::uint64_t(format.Height);
  const std::uint64_t maskStride = RowBytes(1, format.Width);
  std::uint64_t maskAt = pixelsAt + rows;
  if (maskAt > size) throw EInvalidGraphic(EndsEarly(FaultText::IconPicture, size, maskAt));
  std::uint32_t palette[256];
  ReadBitmapPalette(format, data, palette);
  whole.SetSizeForOverwrite(format.Width, format.Height, context);
  DecodeBitmapRows(format, palette, data + pixelsAt, 0, format.Height, whole);

  // 32-bit colours carry alpha of their own, unless all of it is 0.
  bool hasAlpha = false;
  if (format.BitCount == 32)
    for (std::int32_t y = 0; y < format.Height && !hasAlpha; ++y) {
      const std::uint8_t* row = data + pixelsAt + std::size_t(y) * format.Stride();
      for (std::int32_t x = 0; x < format.Width && !hasAlpha; ++x) hasAlpha = row[4 * x + 3] != 0;
    }
  if (hasAlpha) return;
  constexpr std::uint32_t kProfileEmbedded = 0x4D424544;  // 'MBED'
  if (format.HeaderSize >= 124 && LoadLE32(data + 56) == kProfileEmbedded) {
    const std::uint64_t profileAt = LoadLE32(data + 112), profileSize = LoadLE32(data + 116);
    if (profileAt >= maskAt && profileAt < maskAt + maskStride * std::uint64_t(format.Height))
      maskAt = profileAt + profileSize;
  }
  const std::uint64_t end = maskAt + maskStride * std::uint64_t(format.Height);
  if (end > size) throw EInvalidGraphic(EndsEarly(FaultText::IconMask, size, end));
  for (std::int32_t y = 0; y < format.Height; ++y) {
    const std::uint8_t* mask =
        data + maskAt + maskStride * std::uint64_t(format.TopDown ? y : format.Height - 1 - y);
    std::uint32_t* out = whole.ScanLine(y);
    for (std::int32_t x = 0; x < format.Width; ++x)
      if (mask[x / 8] & (0x80 >> (x % 8))) out[x] = 0;
  }
}

}  // namespace

bool IcoFileSource::Accepts(const PictureFile& file) {
  const std::uint8_t* h = file.Head;
  return file.HeadSize >= kDirectoryHeader + kDirectoryEntry && h[0] == 0 && h[1] == 0 &&
         h[2] == 1 && h[3] == 0 && LoadLE16(h + 4) > 0;
}

ReadResult IcoFileSource::Read(const PictureFile& file, const TRect* needed,
                               const ReadContext& context, TBitmap& bitmap,
                               LoadedPicture& picture) {
  const IconPicture chosen = Largest(file);
  const TMemoryCharge charge{context, chosen.Size};
  std::vector<std::uint8_t> data(static_cast<std::size_t>(chosen.Size));
  file.Stream.Seek(std::int64_t(chosen.Offset));
  if (file.Stream.Read(data.data(), data.size()) != data.size())
    throw EInvalidGraphic(FailureOf(FaultText::CannotRead));
  if (IsPng(data.data(), data.size())) {
    TBlockStream stream(data.data(), data.size());
    const PictureFile png{file.Name, stream, data.data(), std::min(data.size(), kPictureHeadSize)};
    LoadedPicture loaded;
    if (ReadResult read = PngFileSource().Load(png, needed, context, bitmap, loaded);
        read.End != ReadEnd::Loaded)
      return read;
    picture.Left = loaded.Left;
    picture.Top = loaded.Top;
  } else {
    // Small as icons are, the picture is decoded whole and its part handed on.
    TBitmap whole;
    DecodeBitmapPicture(data.data(), data.size(), whole, context);
    const TRect part = NeededArea(needed, whole.Width(), whole.Height());
    bitmap.SetSizeForOverwrite(part.Right - part.Left, part.Bottom - part.Top, context);
    for (int y = 0; y < bitmap.Height(); ++y)
      std::memcpy(bitmap.ScanLine(y), whole.ScanLine(part.Top + y) + part.Left,
                  std::size_t(bitmap.Width()) * 4);
    bitmap.Changed();
    picture.Left = part.Left;
    picture.Top = part.Top;
  }
  picture.BitCount = 32;
  return ReadResult::Loaded();
}
