/*
 * Compares loaded pixels with a reference picture, channel by channel. One function checks a
 * picture already loaded; the other loads part after part into the same image and passes each,
 * clipped to the reference, to the first. Real differences run from 0 to 255, which keeps -1 free
 * for failure.
 */
#include "partdifference.h"

#include <algorithm>
#include <cstdlib>

#include "platform/bitmap.h"

int LargestDifference(moxImage& image, const MagickPicture& whole, const TRect& part) {
  const TBitmap& bitmap = image.Picture();
  if (image.PictureLeft() != part.Left || image.PictureTop() != part.Top ||
      bitmap.Width() != part.Right - part.Left || bitmap.Height() != part.Bottom - part.Top)
    return -1;
  int largest = 0;
  for (int y = part.Top; y < part.Bottom; ++y)
    for (int x = part.Left; x < part.Right; ++x) {
      const std::uint32_t a = bitmap.ScanLine(y - part.Top)[x - part.Left];
      const std::uint32_t b =
          whole.Pixels[std::size_t(y) * std::size_t(whole.Width) + std::size_t(x)];
      // Shifts 0, 8 and 16 leave out the top byte. 0x102030 against 0x112030 gives 1.
      for (int shift = 0; shift < 24; shift += 8)
        largest = std::max(largest, std::abs(int(a >> shift & 255) - int(b >> shift & 255)));
    }
  return largest;
}

int LargestPartDifference(moxImage& image, const std::string& fileName, const MagickPicture& whole,
                          const std::vector<TRect>& parts) {
  int largest = 0;
  for (const TRect& part : parts) {
    if (!image.LoadFile(fileName, &part)) return -1;
    TRect inside(std::max(part.Left, 0), std::max(part.Top, 0), std::min(part.Right, whole.Width),
                 std::min(part.Bottom, whole.Height));
    if (inside.Left >= inside.Right || inside.Top >= inside.Bottom)
      inside = TRect(0, 0, whole.Width, whole.Height);
    const int difference = LargestDifference(image, whole, inside);
    // Returned at once, since the max() below would hide a -1 behind the 0 that `largest` starts
    // from.
    if (difference < 0) return -1;
    largest = std::max(largest, difference);
  }
  return largest;
}
