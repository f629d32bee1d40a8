// The orientation kivotra.spi reads from a file's own bytes, on files built
// here: WebP above all, which no codec of Wine's reads, and files that lie.
#include "kivotraspi/orientation.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/scoped.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The left side is taken by value and extended, so a chain such as Text("RIFF") + Little32(4) +
// chunks puts its parts in reading order without changing any named operand.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Stops at the first NUL, so the two zero bytes after "Exif" have to be added as Bytes{0, 0} by
// the callers.
Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }
Bytes Big32(std::uint32_t v) {
  return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}
Bytes Little32(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// A TIFF block whose directory holds `entries` (the first the orientation)
// but says `count`, at `ifd`.
Bytes ExifBlock(int orientation, bool little = true, unsigned count = 1, std::uint32_t ifd = 8) {
  auto u16 = [&](unsigned v) {
    return little ? Bytes{std::uint8_t(v), std::uint8_t(v >> 8)}
                  : Bytes{std::uint8_t(v >> 8), std::uint8_t(v)};
  };
  auto u32 = [&](std::uint32_t v) { return little ? Little32(v) : Big32(v); };
  // The header takes 8 bytes, the entry count 2, the one entry 12 and the offset of the next
  // directory 4: 26 bytes in all. The orientation is a 16-bit value at the front of a four-byte
  // field, so two zero bytes follow it in either byte order.
  return Text(little ? "II" : "MM") + u16(42) + u32(ifd) + u16(count) + u16(274) + u16(3) + u32(1) +
         u16(unsigned(orientation)) + u16(0) + u32(0);
}

// PNG: the signature, IHDR, the chunks given, IDAT, IEND.
Bytes PngChunk(const char* kind, const Bytes& data, std::uint32_t crcFlip = 0) {
  // The CRC covers the chunk's type and data but not its length. It is inverted at the end and
  // then XORed with crcFlip: 0 leaves it right, 1 spoils its lowest bit.
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::uint8_t b : Text(kind) + data) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return Big32(std::uint32_t(data.size())) + Text(kind) + data + Big32(~crc ^ crcFlip);
}
Bytes Cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// The IDAT bytes are no valid compressed data; these files have sound chunks but no picture that
// could be decoded. What is passed as afterPixels lands between IDAT and IEND.
Bytes Png(const Bytes& chunks, const Bytes& afterPixels = {}) {
  return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'} +
         PngChunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0}) + chunks +
         PngChunk("IDAT", {1, 2, 3}) + afterPixels + PngChunk("IEND", {});
}

// WebP: RIFF around "WEBP" and the chunks given, its size as they add up or as said.
Bytes RiffChunk(const char* kind, const Bytes& data, std::uint32_t claimed = 0) {
  // A claimed size of 0 stands for the true one. Data of odd length gets a pad byte that the size
  // does not count: 11 bytes are stored as 8 + 11 + 1 = 20, with 11 in the size field.
  Bytes out = Text(kind) + Little32(claimed ? claimed : std::uint32_t(data.size())) + data;
  if (data.size() % 2) out.push_back(0);
  return out;
}
Bytes Vp8x(std::uint8_t flags) { return RiffChunk("VP8X", {flags, 0, 0, 0, 0, 0, 0, 0, 0, 0}); }
Bytes Webp(const Bytes& chunks, std::uint32_t claimed = 0) {
  return Text("RIFF") + Little32(claimed ? claimed : std::uint32_t(4 + chunks.size())) +
         Text("WEBP") + chunks;
}
constexpr std::uint8_t kExifFlag = 0x08;
const Bytes kVp8 = RiffChunk("VP8 ", Bytes(11, 0x55));

// A TIFF file: its directory at `ifd`, after some picture bytes.
Bytes Tiff(int orientation, bool little, unsigned count = 1, std::uint32_t ifd = 16) {
  // ExifBlock writes `ifd` into the header but puts the directory straight after it. The block is
  // therefore split at byte 8 and the gap filled up to `ifd`, which must be at least 8 or the
  // header itself would be cut. With 16 the directory starts at byte 16 and the file is 34 bytes
  // long.
  Bytes block = ExifBlock(orientation, little, count, ifd);
  Bytes file(block.begin(), block.begin() + 8);
  file.resize(ifd, 0x77);
  return file + Bytes(block.begin() + 8, block.end());
}

int Orientation(const Bytes& file) {
  ComPtr<IStream> stream;
  *stream.put() = SHCreateMemStream(file.data(), UINT(file.size()));
  // -1 marks a stream that could not be made, so it can't be mistaken for 0, the answer for a file
  // without a usable orientation.
  return stream ? ReadStoredOrientation(stream.get()) : -1;
}

TEST(StoredOrientation, WebpExifChunkOfAnExtendedFile) {
  for (int o = 1; o <= 8; ++o) {
    // The block stands bare and little-endian here, and big-endian behind "Exif" and two zeros
    // below; both forms must give the same value.
    EXPECT_EQ(Orientation(Webp(Vp8x(kExifFlag) + kVp8 + RiffChunk("EXIF", ExifBlock(o)))), o);
    EXPECT_EQ(
        Orientation(Webp(Vp8x(kExifFlag) + kVp8 +
                         RiffChunk("EXIF", Text("Exif") + Bytes{0, 0} + ExifBlock(o, false)))),
        o);
  }
  // After a chunk of odd size and its pad byte, and before the picture.
  EXPECT_EQ(Orientation(Webp(Vp8x(kExifFlag | 0x20) + RiffChunk("ICCP", {1, 2, 3}) +
                             RiffChunk("EXIF", ExifBlock(6)) + kVp8)),
            6);
}

TEST(StoredOrientation, WebpChunksTheDemuxerWouldNotGive) {
  const Bytes exif = RiffChunk("EXIF", ExifBlock(6));
  // Each file holds the value 6 somewhere, so an answer of 0 shows that the reader refused it. The
  // claimed RIFF size 4 + 18 + 20 ends exactly behind the VP8 chunk, leaving EXIF outside. The cut
  // at 12 + 18 + 8 + 14 keeps 14 bytes of the block, up to the entry's type but not its value.
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"no EXIF flag", Webp(Vp8x(0) + kVp8 + exif)},
      {"a simple file", Webp(kVp8 + exif)},
      {"EXIF past the RIFF size", Webp(Vp8x(kExifFlag) + kVp8 + exif, 4 + 18 + 20)},
      {"EXIF longer than the file",
       Webp(Vp8x(kExifFlag) + kVp8 + RiffChunk("EXIF", ExifBlock(6), 0x7FFFFFF0), 0xFFFFFFF0)},
      {"a chunk longer than the file first",
       Webp(Vp8x(kExifFlag) + RiffChunk("VP8 ", {1, 2}, 0xFFFFFFF0) + exif)},
      {"VP8X too short", Webp(RiffChunk("VP8X", {kExifFlag}) + exif)},
      {"cut inside EXIF", Cut(Webp(Vp8x(kExifFlag) + exif), 12 + 18 + 8 + 14)},
  };
  for (const auto& c : cases) EXPECT_EQ(Orientation(c.file), 0) << c.what;
}

TEST(StoredOrientation, PngFirstSoundExifBeforeThePixels) {
  const Bytes six = PngChunk("eXIf", ExifBlock(6));
  // An entry count of 65535 still gives 6, because the first entry is really there. The prefix
  // accepted in WebP is refused here. The cut at 50 falls after the signature (8), IHDR (25) and
  // the eXIf chunk's length and type (8), leaving 9 of the block's 26 bytes.
  const struct {
    const char* what;
    Bytes file;
    int orientation;
  } cases[] = {
      {"before IDAT", Png(PngChunk("tEXt", Text("Comment")) + six), 6},
      {"big-endian", Png(PngChunk("eXIf", ExifBlock(8, false))), 8},
      {"after IDAT", Png({}, six), 0},
      {"a wrong CRC", Png(PngChunk("eXIf", ExifBlock(6), 1)), 0},
      {"a wrong CRC, then a sound one", Png(PngChunk("eXIf", ExifBlock(3), 1) + six), 6},
      {"the first of two", Png(six + PngChunk("eXIf", ExifBlock(3))), 6},
      {"after Exif\\0\\0", Png(PngChunk("eXIf", Text("Exif") + Bytes{0, 0} + ExifBlock(6))), 0},
      {"a directory past the block", Png(PngChunk("eXIf", ExifBlock(6, true, 1, 0x7FFFFFF0))), 0},
      {"a count larger than the block", Png(PngChunk("eXIf", ExifBlock(6, true, 65535))), 6},
      {"a length beyond 2^31", Png(Big32(0x80000000) + Text("tEXt") + six), 0},
      {"cut inside eXIf", Cut(Png(six), 50), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Orientation(c.file), c.orientation) << c.what;
}

TEST(StoredOrientation, TiffIfd0AtTheOffsetsItGives) {
  // The directory starts at 16, its entry at 18 and the value at 26, so a cut at 24 ends before
  // the value. With a count of 0 the entry's bytes are present but don't belong to the directory.
  const struct {
    const char* what;
    Bytes file;
    int orientation;
  } cases[] = {
      {"little-endian", Tiff(5, true), 5},
      {"big-endian", Tiff(7, false), 7},
      {"the directory far on", Tiff(2, true, 1, 100000), 2},
      {"a count beyond the file", Tiff(6, false, 65535), 6},
      {"no entries", Tiff(6, true, 0), 0},
      {"the value 9", Tiff(9, true), 0},
      {"a directory past the end",
       [] {
         Bytes f = Tiff(6, true);
         // The offset's bytes 10 00 00 00 become F0 00 00 7F, which is 0x7F0000F0 in little-endian
         // order and far beyond the 34 bytes of the file.
         f[4] = 0xF0;
         f[7] = 0x7F;
         return f;
       }(),
       0},
      {"cut inside the entry", Cut(Tiff(6, true), 24), 0},
      {"the header alone", Cut(Tiff(6, true), 8), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Orientation(c.file), c.orientation) << c.what;
}

TEST(StoredOrientation, JpegAppOneAndOtherFiles) {
  // The segment's length counts its own 2 bytes, the 6 of the "Exif" prefix and the 26 of the
  // block: 34, which fits the low byte and lets the high one stay 0.
  const Bytes app1 = Bytes{0xFF, 0xE1} + Bytes{0, std::uint8_t(2 + 6 + ExifBlock(3).size())} +
                     Text("Exif") + Bytes{0, 0} + ExifBlock(3);
  EXPECT_EQ(Orientation(Bytes{0xFF, 0xD8} + app1 + Bytes{0xFF, 0xDA}), 3);
  EXPECT_EQ(Orientation({}), 0);
  // A sound TIFF block behind another format's signature must not be found by searching for it.
  EXPECT_EQ(Orientation(Text("GIF89a") + ExifBlock(6)), 0);
  EXPECT_EQ(Orientation(Text("BM") + ExifBlock(6)), 0);
}

}  // namespace
