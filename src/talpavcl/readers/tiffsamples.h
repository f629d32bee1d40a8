// A TIFF row's samples as libtiff hands them over, of any size from 1 to
// 64 bits, unsigned, signed or floating point, taken one at a time and
// brought to the 8-bit levels a bitmap holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class TiffSamples {
 public:
  enum class Kind { Unsigned, Signed, Float };
  // Whether samples of this size and kind are read here.
  static bool Reads(int bits, Kind kind);
  // bigEndian: the file's byte order, which libtiff keeps for samples of
  // 5, 6 and 7 bytes; those of 2, 3, 4 and 8 it turns to the machine's.
  TiffSamples(int bits, Kind kind, bool bigEndian);

  // The index-th sample of a row, as stored.
  std::uint64_t Raw(const std::uint8_t* row, std::size_t index) const;
  // 0 to 255: integers scaled from their range (a signed one from its
  // least, black, to its greatest), floating point from 0 to 1, rounded.
  unsigned Level(std::uint64_t raw) const {
    return !FLevels.empty() ? FLevels[std::size_t(raw)] : WideLevel(raw);
  }
  // The same on 0 to 1, unrounded.
  double Unit(std::uint64_t raw) const;

 private:
  unsigned WideLevel(std::uint64_t raw) const;

  int FBits;
  Kind FKind;
  bool FBigEndian;
  std::uint64_t FMax;                 // the greatest unsigned value
  std::vector<std::uint8_t> FLevels;  // of every integer value up to 16 bits
};
