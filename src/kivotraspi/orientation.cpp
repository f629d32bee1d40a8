#include "orientation.h"

#include <cstring>
#include <vector>

#include "platform/win32/scoped.h"

int ReadOrientation(IWICBitmapFrameDecode* frame) {
  ComPtr<IWICMetadataQueryReader> reader;
  if (FAILED(frame->GetMetadataQueryReader(reader.put()))) return 0;
  PROPVARIANT value;
  PropVariantInit(&value);
  int orientation = 0;
  if (SUCCEEDED(reader->GetMetadataByName(L"/app1/ifd/{ushort=274}", &value)) &&
      value.vt == VT_UI2 && value.uiVal >= 1 && value.uiVal <= 8)
    orientation = value.uiVal;
  PropVariantClear(&value);
  return orientation;
}

int ReadExifOrientation(IStream* stream) {
  auto read = [stream](void* into, ULONG size) {
    ULONG got = 0;
    return SUCCEEDED(stream->Read(into, size, &got)) && got == size;
  };
  LARGE_INTEGER start = {};
  std::uint8_t mark[4];
  if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)) || !read(mark, 2) || mark[0] != 0xFF ||
      mark[1] != 0xD8)
    return 0;
  // The Exif block comes among the first segments, before the picture data.
  for (int segment = 0; segment < 32; ++segment) {
    if (!read(mark, 4) || mark[0] != 0xFF || mark[1] == 0xDA || mark[1] == 0xD9) return 0;
    const ULONG length = ULONG(mark[2] << 8 | mark[3]);
    if (length < 2) return 0;
    if (mark[1] != 0xE1) {
      LARGE_INTEGER skip;
      skip.QuadPart = length - 2;
      if (FAILED(stream->Seek(skip, STREAM_SEEK_CUR, nullptr))) return 0;
      continue;
    }
    std::vector<std::uint8_t> block(length - 2);
    if (!read(block.data(), ULONG(block.size()))) return 0;
    if (const int orientation = ExifOrientation(block.data(), block.size())) return orientation;
    if (block.size() >= 6 && std::memcmp(block.data(), "Exif\0\0", 6) == 0) return 0;
  }
  return 0;
}
