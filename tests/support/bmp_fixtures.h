// Small bitmap files built in memory, for cases no sample file shows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The defaults describe an uncompressed picture of one pixel with 8 bits per pixel. MakeBmp writes
// the fields without checking them against each other, so a test can describe a contradictory
// file.
struct BmpFields {
  std::uint32_t headerSize = 40;
  std::int32_t width = 1, height = 1;
  std::uint16_t bitCount = 8;
  std::uint32_t compression = 0;
  std::uint32_t usedColors = 0;
  std::vector<std::uint8_t> afterHeader;  // bit masks and colour entries, as stored
  std::vector<std::uint8_t> pixels;
};

inline void PutLE(std::vector<std::uint8_t>& v, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(std::uint8_t(value >> (8 * i)));
}

inline std::vector<std::uint8_t> MakeBmp(const BmpFields& f) {
  std::vector<std::uint8_t> header;
  PutLE(header, f.headerSize, 4);
  // The 12-byte header has 16-bit sizes and no room for compression or usedColors, so those two
  // fields have no effect here.
  if (f.headerSize == 12) {
    PutLE(header, std::uint32_t(f.width), 2);
    PutLE(header, std::uint32_t(f.height), 2);
    PutLE(header, 1, 2);
    PutLE(header, f.bitCount, 2);
  } else {
    PutLE(header, std::uint32_t(f.width), 4);
    PutLE(header, std::uint32_t(f.height), 4);
    PutLE(header, 1, 2);
    PutLE(header, f.bitCount, 2);
    PutLE(header, f.compression, 4);
    PutLE(header, std::uint32_t(f.pixels.size()), 4);
    PutLE(header, 2835, 4);
    PutLE(header, 2835, 4);
    PutLE(header, f.usedColors, 4);
    PutLE(header, 0, 4);
  }
  // The branch above wrote 12 or 40 bytes. A longer header is filled up with zeros and a shorter
  // one is cut off: headerSize 16 keeps the fields up to bitCount.
  header.resize(f.headerSize, 0);
  // The file header takes 14 bytes. With a 40-byte header and 256 entries of 4 bytes the pixels
  // start at 14 + 40 + 1024 = 1078.
  const std::uint32_t offBits = std::uint32_t(14 + header.size() + f.afterHeader.size());
  std::vector<std::uint8_t> file = {'B', 'M'};
  PutLE(file, offBits + std::uint32_t(f.pixels.size()), 4);
  PutLE(file, 0, 4);
  PutLE(file, offBits, 4);
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), f.afterHeader.begin(), f.afterHeader.end());
  file.insert(file.end(), f.pixels.begin(), f.pixels.end());
  return file;
}

// n colour entries of `size` bytes (blue, green, red[, 0]); entry i is grey i.
inline std::vector<std::uint8_t> GreyEntries(int n, int size = 4) {
  // A size of 3 leaves out the zero byte. Greys repeat after 256 entries, as i is cut to 8 bits.
  std::vector<std::uint8_t> v;
  for (int i = 0; i < n; ++i)
    for (int b = 0; b < size; ++b) v.push_back(b < 3 ? std::uint8_t(i) : 0);
  return v;
}
