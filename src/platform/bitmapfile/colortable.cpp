/*
 * Builds colour tables from a bitmap's header and compares tables with the colours a picture
 * shows. Both comparisons run on VisitColors, which leaves the scan as soon as the answer is
 * settled, and keep their colours in a ColorSet.
 */
#include "colortable.h"

#include <algorithm>

#include "colorset.h"
#include "platform/bitmap.h"

// Takes no size, so the caller must have made sure that PaletteCount entries are readable behind
// `info`.
ColorTablePtr CreateColorTable(const BitmapFormat& format, const std::uint8_t* info) {
  // Depths above 8 index nothing; their entries, if any, are only hints.
  if (format.BitCount > 8) return nullptr;
  auto table = std::make_unique<ColorTable>();
  table->Entries.resize(format.PaletteCount);
  const std::uint8_t* e = info + format.PaletteOffset;
  for (ColorEntry& entry : table->Entries) {
    entry.Blue = e[0];
    entry.Green = e[1];
    entry.Red = e[2];
    e += format.PaletteEntrySize;
  }
  return table;
}

ColorTablePtr CreateColorTable(const void* header, std::size_t size) {
  const auto* info = static_cast<const std::uint8_t*>(header);
  BitmapFormat format;
  return ParseBitmapInfo(info, size, format).Ok() ? CreateColorTable(format, info) : nullptr;
}

namespace {

// Hands `visit` each pixel's colour, a run of one colour once, while it
// answers true; false when it stopped.
template <typename Visit>
bool VisitColors(const PixelRows& pixels, Visit visit) {
  std::uint32_t previous = kNoColor;
  for (int y = 0; y < pixels.Height; ++y) {
    const std::uint32_t* row = pixels.Row(y);
    for (int x = 0; x < pixels.Width; ++x) {
      const std::uint32_t color = row[x] & 0xFFFFFF;
      if (color == previous) continue;
      previous = color;
      if (!visit(color)) return false;
    }
  }
  return true;
}

}  // namespace

bool HoldsEveryColor(const ColorTable& table, const PixelRows& pixels) {
  ColorSet colors;
  // Stops at 256, the number of colours the set is meant for; later entries could not be reached
  // by an 8-bit index.
  for (std::size_t i = 0; i < table.Count() && i < 256; ++i) {
    const ColorEntry& e = table.Entries[i];
    colors.Insert((std::uint32_t(e.Red) << 16) | (std::uint32_t(e.Green) << 8) | e.Blue);
  }
  return VisitColors(pixels, [&](std::uint32_t color) { return colors.Contains(color); });
}

// With a limit of 16, the 17th new colour stops the visit and the answer is true. Repeated colours
// do not count, and a picture without pixels gives false.
bool HasMoreColorsThan(const PixelRows& pixels, std::size_t limit) {
  ColorSet colors;
  std::size_t seen = 0;
  return !VisitColors(
      pixels, [&](std::uint32_t color) { return !(colors.Insert(color) && ++seen > limit); });
}
