#include "bitmapsource.h"

#include <algorithm>
#include <memory>

#include "platform/bitmap.h"
#include "platform/bmpdecode.h"
#include "platform/streams.h"

namespace {

// Rows are read this much at a time, so the file's bytes pass through a
// buffer that stays in the cache instead of a copy of the whole file.
constexpr std::size_t kChunkBytes = 256 * 1024;

bool ReadExactly(TStream& stream, std::uint8_t* buffer, std::size_t count) {
  return stream.Read(buffer, count) == count;
}

}  // namespace

bool BitmapFileSource::Accepts(const PictureFile& file) {
  return file.HeadSize >= 2 && file.Head[0] == 'B' && file.Head[1] == 'M';
}

bool BitmapFileSource::Load(const PictureFile& file, TBitmap& bitmap, LoadedPicture& picture) {
  const std::int64_t fileSize = file.Stream.Size();
  BitmapFormat format;
  if (fileSize < 0 || !ParseBitmapFile(file.Head, file.HeadSize, std::uint64_t(fileSize), format)) return false;
  const std::uint8_t* info = file.Head + kFileHeaderSize;
  std::uint32_t palette[256];
  ReadBitmapPalette(format, info, palette);
  ColorTablePtr table = CreateColorTable(format, info);

  // Every pixel is decoded over, so the block is neither cleared nor, for
  // a picture no larger than the last, allocated anew. A read that fails
  // midway (the file shrank) leaves part of the picture drawn, as a broken
  // GIF does.
  TBitmap& decoded = bitmap;
  decoded.SetSizeForOverwrite(format.Width, format.Height);
  file.Stream.Seek(std::int64_t(format.DataOffset));
  if (format.RunLength()) {
    if (format.DataSize > SIZE_MAX) return false;
    const std::size_t size = std::size_t(format.DataSize);
    std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[size ? size : 1]);
    if (!ReadExactly(file.Stream, data.get(), size)) return false;
    DecodeBitmapRunLength(format, palette, data.get(), size, decoded);
  } else {
    const std::size_t stride = std::size_t(format.Stride());
    const int rowsPerChunk = int(std::max<std::size_t>(1, kChunkBytes / stride));
    std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[std::size_t(rowsPerChunk) * stride]);
    std::uint64_t left = format.DataSize;
    for (int row = 0; row < format.Height; row += rowsPerChunk) {
      const int rows = std::min(rowsPerChunk, format.Height - row);
      const std::size_t bytes = std::size_t(std::min<std::uint64_t>(left, std::uint64_t(rows) * stride));
      if (!ReadExactly(file.Stream, chunk.get(), bytes)) return false;
      left -= bytes;
      DecodeBitmapRows(format, palette, chunk.get(), row, rows, decoded);
    }
  }
  bitmap.Changed();
  picture.BitCount = format.BitCount;
  picture.Rgb565 = IsRgb565(format);
  picture.ColorTable = std::move(table);
  return true;
}
