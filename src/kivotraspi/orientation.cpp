#include "orientation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/win32/scoped.h"

namespace {

// The start of an Exif block holds its first directory, where the
// orientation is; a chunk may be far longer (thumbnails, maker notes).
constexpr ULONG kExifKept = 64 * 1024;
// A TIFF directory is read this many entries at a time, as far as the file goes.
constexpr unsigned kEntriesAtOnce = 64;

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint32_t LittleEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// PNG's chunk check: CRC-32, the polynomial reflected, started and ended inverted.
std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
  static const std::array<std::uint32_t, 256> kTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    return table;
  }();
  for (std::size_t i = 0; i < size; ++i) crc = kTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// Bounded reads from the picture's stream: a size the file states is never
// allocated before its bytes have come.
class StreamBytes {
 public:
  explicit StreamBytes(IStream* stream) : FStream(stream) {}
  bool Seek(std::uint64_t at) { return Move(std::int64_t(at), STREAM_SEEK_SET); }
  bool Skip(std::uint64_t count) { return Move(std::int64_t(count), STREAM_SEEK_CUR); }
  // As many of `size` bytes as there are.
  ULONG ReadSome(void* into, ULONG size) {
    ULONG total = 0, got = 0;
    while (total < size &&
           SUCCEEDED(FStream->Read(static_cast<std::uint8_t*>(into) + total, size - total, &got)) &&
           got > 0)
      total += got;
    return total;
  }
  bool Read(void* into, ULONG size) { return ReadSome(into, size) == size; }
  // The first `kExifKept` bytes of a block of `size`, the stream left after them.
  bool ReadKept(std::uint32_t size, std::vector<std::uint8_t>& kept) {
    kept.resize(std::min<std::uint32_t>(size, kExifKept));
    return Read(kept.data(), ULONG(kept.size()));
  }

 private:
  bool Move(std::int64_t by, DWORD origin) {
    LARGE_INTEGER move;
    move.QuadPart = by;
    return by >= 0 && SUCCEEDED(FStream->Seek(move, origin, nullptr));
  }
  IStream* FStream;
};

// After SOI: the Exif block comes among the first segments, before the picture data.
int JpegOrientation(StreamBytes& in) {
  std::uint8_t mark[4];
  for (int segment = 0; segment < 32; ++segment) {
    if (!in.Read(mark, 4) || mark[0] != 0xFF || mark[1] == 0xDA || mark[1] == 0xD9) return 0;
    const ULONG length = ULONG(mark[2] << 8 | mark[3]);
    if (length < 2) return 0;
    if (mark[1] != 0xE1) {
      if (!in.Skip(length - 2)) return 0;
      continue;
    }
    std::vector<std::uint8_t> block(length - 2);
    if (!in.Read(block.data(), ULONG(block.size()))) return 0;
    if (const int orientation = ExifOrientation(block.data(), block.size())) return orientation;
    if (block.size() >= 6 && std::memcmp(block.data(), "Exif\0\0", 6) == 0) return 0;
  }
  return 0;
}

// After the signature: the first eXIf chunk before the image data that
// libpng keeps, as the Linux reader has it: its CRC right, and a bare
// TIFF block (libpng drops one that starts "Exif\0\0").
int PngOrientation(StreamBytes& in) {
  std::uint8_t head[8];
  std::vector<std::uint8_t> kept;
  while (in.Read(head, 8)) {
    const std::uint32_t length = BigEndian32(head);
    if (length > 0x7FFFFFFF || std::memcmp(head + 4, "IDAT", 4) == 0 ||
        std::memcmp(head + 4, "IEND", 4) == 0)
      return 0;
    if (std::memcmp(head + 4, "eXIf", 4) != 0) {
      if (!in.Skip(std::uint64_t(length) + 4)) return 0;
      continue;
    }
    if (!in.ReadKept(length, kept)) return 0;
    std::uint32_t crc = Crc32(Crc32(0xFFFFFFFF, head + 4, 4), kept.data(), kept.size());
    std::uint8_t rest[4096];
    for (std::uint32_t left = length - std::uint32_t(kept.size()); left > 0;) {
      const ULONG part = std::min<std::uint32_t>(left, sizeof rest);
      if (!in.Read(rest, part)) return 0;
      crc = Crc32(crc, rest, part);
      left -= part;
    }
    std::uint8_t stored[4];
    if (!in.Read(stored, 4)) return 0;
    if ((crc ^ 0xFFFFFFFF) != BigEndian32(stored) || kept.size() < 2 ||
        (kept[0] != 'I' && kept[0] != 'M'))
      continue;
    return ExifOrientation(kept.data(), kept.size());
  }
  return 0;
}

// After "RIFF", its size and "WEBP": libwebp's demuxer gives an EXIF chunk
// only of an extended file (VP8X first) whose flags say it has one.
int WebpOrientation(StreamBytes& in, std::uint32_t riffSize) {
  constexpr std::uint8_t kExifFlag = 0x08;
  const std::uint64_t end = 8 + std::uint64_t(riffSize);
  std::uint8_t head[8], flags = 0;
  if (!in.Read(head, 8) || std::memcmp(head, "VP8X", 4) != 0) return 0;
  std::uint32_t length = LittleEndian32(head + 4);
  if (length < 10 || !in.Read(&flags, 1) || !(flags & kExifFlag)) return 0;
  std::uint64_t at = 12 + 8 + std::uint64_t(length) + length % 2;
  std::vector<std::uint8_t> kept;
  while (at + 8 <= end && in.Seek(at) && in.Read(head, 8)) {
    length = LittleEndian32(head + 4);
    if (std::memcmp(head, "EXIF", 4) == 0)
      return at + 8 + length <= end && in.ReadKept(length, kept)
                 ? ExifOrientation(kept.data(), kept.size())
                 : 0;
    at += 8 + std::uint64_t(length) + length % 2;
  }
  return 0;
}

// The file is a TIFF block itself: its header and IFD0, read where the
// header points, are handed to the Exif rule as one block.
int TiffOrientation(StreamBytes& in, const std::uint8_t* header) {
  const bool little = header[0] == 'I';
  const std::uint32_t ifd = little ? LittleEndian32(header + 4) : BigEndian32(header + 4);
  std::uint8_t count[2];
  if (!in.Seek(ifd) || !in.Read(count, 2)) return 0;
  const unsigned entries =
      little ? unsigned(count[0] | count[1] << 8) : unsigned(count[0] << 8 | count[1]);
  // The same header, pointing at the directory right after it.
  std::vector<std::uint8_t> block(header, header + 4);
  block.resize(8);
  block[little ? 4 : 7] = 8;
  block.insert(block.end(), count, count + 2);
  for (unsigned done = 0; done < entries; done += kEntriesAtOnce) {
    const ULONG wanted = 12 * std::min(kEntriesAtOnce, entries - done);
    const std::size_t at = block.size();
    block.resize(at + wanted);
    const ULONG got = in.ReadSome(block.data() + at, wanted);
    block.resize(at + got);
    if (got < wanted) break;
  }
  return ExifOrientation(block.data(), block.size());
}

}  // namespace

bool StoresOrientation(const GUID& container) {
  for (const GUID* turned : {&GUID_ContainerFormatJpeg, &GUID_ContainerFormatPng,
                             &GUID_ContainerFormatTiff, &GUID_ContainerFormatWebp})
    if (IsEqualGUID(container, *turned)) return true;
  return false;
}

int ReadOrientation(IWICBitmapFrameDecode* frame, const GUID& container) {
  const wchar_t* query = nullptr;
  if (IsEqualGUID(container, GUID_ContainerFormatJpeg)) query = L"/app1/ifd/{ushort=274}";
  if (IsEqualGUID(container, GUID_ContainerFormatTiff)) query = L"/ifd/{ushort=274}";
  ComPtr<IWICMetadataQueryReader> reader;
  if (!query || FAILED(frame->GetMetadataQueryReader(reader.put()))) return 0;
  PROPVARIANT value;
  PropVariantInit(&value);
  int orientation = 0;
  if (SUCCEEDED(reader->GetMetadataByName(query, &value)) && value.vt == VT_UI2 &&
      value.uiVal >= 1 && value.uiVal <= 8)
    orientation = value.uiVal;
  PropVariantClear(&value);
  return orientation;
}

int ReadStoredOrientation(IStream* stream) {
  StreamBytes in(stream);
  std::uint8_t head[12];
  if (!in.Seek(0) || !in.Read(head, 2)) return 0;
  if (head[0] == 0xFF && head[1] == 0xD8) return JpegOrientation(in);
  if (!in.Read(head + 2, 6)) return 0;
  if (std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) return PngOrientation(in);
  if (std::memcmp(head, "II\x2a\0", 4) == 0 || std::memcmp(head, "MM\0\x2a", 4) == 0)
    return TiffOrientation(in, head);
  if (std::memcmp(head, "RIFF", 4) == 0 && in.Read(head + 8, 4) &&
      std::memcmp(head + 8, "WEBP", 4) == 0)
    return WebpOrientation(in, LittleEndian32(head + 4));
  return 0;
}
