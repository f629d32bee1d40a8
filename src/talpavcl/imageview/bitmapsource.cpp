/*
 * Reads a whole BMP file into memory, checks its info header and colour table, then has
 * DecodeBitmapFile fill the bitmap. The depth and table reach the caller's picture only after that
 * decode succeeds, so a refused file leaves them as they were.
 */
#include "bitmapsource.h"

#include <vector>

#include "platform/bmpdecode.h"
#include "platform/bmplayout.h"
#include "platform/streams.h"

bool BitmapFileSource::Accepts(const PictureFile& file) {
  return file.HeadSize >= 2 && file.Head[0] == 'B' && file.Head[1] == 'M';
}

bool BitmapFileSource::Load(const PictureFile& file, TBitmap& bitmap, LoadedPicture& picture) {
  std::vector<std::uint8_t> data;
  const std::int64_t size = file.Stream.Size();
  if (size < 0 || std::uint64_t(size) > SIZE_MAX) return false;
  data.resize(std::size_t(size));
  file.Stream.Seek(0);
  if (file.Stream.Read(data.data(), data.size()) != data.size()) return false;

  // The four extra bytes are the header's own size field, read just below.
  if (data.size() < kFileHeaderSize + 4) return false;
  const std::uint8_t* header = data.data() + kFileHeaderSize;
  const std::size_t available = data.size() - kFileHeaderSize;
  const std::uint32_t headerSize = LoadLE32(header);
  int bitCount = 0;
  ColorTablePtr table;
  if (headerSize == 12 || IsInfoHeaderSize(headerSize)) {
    if (headerSize > available) return false;
    bitCount = headerSize == 12 ? LoadLE16(header + 10) : LoadLE16(header + 14);
    // Only depths 1 to 8 get a table here; a 24-bit file goes on with a null one.
    if (bitCount >= 1 && bitCount <= 8) {
      // Refuses more than 256 used colours and a table running past the file.
      table = CreateColorTable(header, available);
      if (!table) return false;
    }
  }
  if (!DecodeBitmapFile(data.data(), data.size(), bitmap)) return false;
  picture.BitCount = bitCount;
  picture.ColorTable = std::move(table);
  return true;
}
