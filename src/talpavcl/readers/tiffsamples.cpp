/*
 * Turns stored TIFF samples of many sizes and kinds into 8-bit levels. A caller takes a sample's
 * bits out of a row with Raw and passes them to Level or Unit. For integers of up to 16 bits the
 * constructor works out the levels once, in a table; other samples are computed at each call
 * through Unit. Unsigned 8-bit samples need neither, being levels already.
 */
#include "tiffsamples.h"

#include <cmath>
#include <cstring>

namespace {

double HalfFloat(std::uint64_t raw) {
  // 0x3C00 has exponent 15 and fraction 0, so 1024 * 2^-10 = 1. Exponent 0 has no implied leading
  // 1024.
  const int exponent = int(raw >> 10 & 31);
  const double fraction = double(raw & 1023);
  const double magnitude = exponent == 0    ? std::ldexp(fraction, -24)
                           : exponent == 31 ? (fraction == 0 ? INFINITY : NAN)
                                            : std::ldexp(fraction + 1024, exponent - 25);
  return raw & 0x8000 ? -magnitude : magnitude;
}

}  // namespace

bool TiffSamples::Reads(int bits, Kind kind) {
  if (kind == Kind::Float) return bits == 16 || bits == 32 || bits == 64;
  return bits >= 1 && bits <= 64;
}

TiffSamples::TiffSamples(int bits, Kind kind, bool bigEndian)
    : FBits(bits),
      FKind(kind),
      FBigEndian(bigEndian),
      FMax(bits == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1) {
  // An empty table is what sends Level to WideLevel.
  if (kind == Kind::Float || bits > 16 || (bits == 8 && kind == Kind::Unsigned)) return;
  FLevels.resize(std::size_t(FMax) + 1);
  // Flipping the sign bit puts signed values in rising order: of 4 bits, raw 8 (-8) becomes 0 and
  // level 0, raw 7 becomes 15 and level 255.
  const std::uint64_t flip = kind == Kind::Signed ? std::uint64_t(1) << (bits - 1) : 0;
  for (std::uint64_t v = 0; v <= FMax; ++v)
    FLevels[std::size_t(v)] = std::uint8_t(((v ^ flip) * 510 + FMax) / (2 * FMax));
}

std::uint64_t TiffSamples::Raw(const std::uint8_t* row, std::size_t index) const {
  if (FBits == 8) return row[index];
  if (FBits % 8 == 0) {
    const int bytes = FBits / 8;
    const std::uint8_t* p = row + index * std::size_t(bytes);
    const bool machineOrder = bytes == 2 || bytes == 3 || bytes == 4 || bytes == 8;
    std::uint64_t v = 0;
    if (machineOrder || !FBigEndian)  // both builds run on little-endian machines
      for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    else
      for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
  }
  // Packed from the high bit of each byte down, across bytes.
  std::uint64_t v = 0;
  // The second 12-bit sample starts at bit 12: four low bits of byte 1, then all of byte 2.
  std::size_t bit = index * std::size_t(FBits);
  for (int left = FBits; left > 0;) {
    const int inByte = 8 - int(bit % 8);
    const int take = left < inByte ? left : inByte;
    v = v << take | (row[bit / 8] >> (inByte - take) & ((1u << take) - 1));
    bit += std::size_t(take);
    left -= take;
  }
  return v;
}

double TiffSamples::Unit(std::uint64_t raw) const {
  if (FKind == Kind::Float) {
    double v;
    if (FBits == 16) {
      v = HalfFloat(raw);
    } else if (FBits == 32) {
      float f;
      const auto bits = std::uint32_t(raw);
      std::memcpy(&f, &bits, sizeof f);
      v = f;
    } else {
      std::memcpy(&v, &raw, sizeof v);
    }
    // NaN counts as 0 and the rest is clamped, so WideLevel stays within 0 to 255.
    return std::isnan(v) ? 0 : v < 0 ? 0 : v > 1 ? 1 : v;
  }
  if (FKind == Kind::Signed) raw ^= std::uint64_t(1) << (FBits - 1);  // least value first
  return double(raw) / double(FMax);
}

unsigned TiffSamples::WideLevel(std::uint64_t raw) const {
  if (FBits == 8 && FKind == Kind::Unsigned) return unsigned(raw);
  return unsigned(std::floor(Unit(raw) * 255 + 0.5));
}
