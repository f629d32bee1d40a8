/*
 * Finds which stored pixels a reader must decode for the part a caller asks for, and hands them
 * over upright. The constructor clips the part to the picture as shown, maps it through the
 * orientation and sizes the bitmap to decode into. Finish must follow the decoding, since it turns
 * those pixels.
 */
#include "neededpart.h"

#include <algorithm>

#include "platform/bitmap.h"
#include "platform/orientation.h"

namespace {

// Where `shown` (inside the picture as shown) lies in the stored picture of
// `storedWidth` by `storedHeight` that `orientation` turns.
TRect StoredArea(int orientation, const TRect& shown, std::int32_t storedWidth,
                 std::int32_t storedHeight) {
  // Two opposite corner pixels are enough. Right and Bottom are exclusive, hence the -1 here and
  // the +1 below: orientation 3 on 100 by 50 stored maps shown (0,0,10,10) to corners (99,49) and
  // (90,40), giving (90,40,100,50).
  const StoredPoint a =
      StoredPosition(orientation, storedWidth, storedHeight, shown.Left, shown.Top);
  const StoredPoint b =
      StoredPosition(orientation, storedWidth, storedHeight, shown.Right - 1, shown.Bottom - 1);
  return TRect(std::int32_t(std::min(a.X, b.X)), std::int32_t(std::min(a.Y, b.Y)),
               std::int32_t(std::max(a.X, b.X) + 1), std::int32_t(std::max(a.Y, b.Y) + 1));
}

}  // namespace

TRect NeededArea(const TRect* needed, std::int32_t width, std::int32_t height) {
  const TRect whole(0, 0, width, height);
  if (!needed) return whole;
  const TRect& n = *needed;
  const TRect area(std::max(n.Left, 0), std::max(n.Top, 0), std::min(n.Right, width),
                   std::min(n.Bottom, height));
  return area.Left < area.Right && area.Top < area.Bottom ? area : whole;
}

// FStored binds to what FTurned holds, so FTurned must stay declared before it in the class.
UprightPart::UprightPart(const TRect* needed, int orientation, std::int32_t storedWidth,
                         std::int32_t storedHeight, TBitmap& bitmap, const ReadContext& context)
    : FOrientation(orientation),
      FBitmap(bitmap),
      FTurned(orientation == 1 ? nullptr : std::make_unique<TBitmap>()),
      FStored(FTurned ? *FTurned : bitmap),
      FContext(context) {
  // `needed` counts in the picture as shown: 4000 by 3000 stored, with sides swapped, is clipped
  // against 3000 by 4000.
  const bool swaps = SwapsSides(orientation);
  FShownArea =
      NeededArea(needed, swaps ? storedHeight : storedWidth, swaps ? storedWidth : storedHeight);
  FStoredArea = StoredArea(orientation, FShownArea, storedWidth, storedHeight);
  FStored.SetSizeForOverwrite(FStoredArea.Right - FStoredArea.Left,
                              FStoredArea.Bottom - FStoredArea.Top, context);
}

void UprightPart::Finish(LoadedPicture& picture) {
  if (FTurned) {
    const bool swaps = SwapsSides(FOrientation);
    FBitmap.SetSizeForOverwrite(swaps ? FStored.Height() : FStored.Width(),
                                swaps ? FStored.Width() : FStored.Height(), FContext);
    Reorient(FOrientation, reinterpret_cast<const std::uint8_t*>(FStored.Bits()),
             std::uint32_t(FStored.Width()), std::uint32_t(FStored.Height()),
             std::size_t(FStored.Width()) * 4, 32, reinterpret_cast<std::uint8_t*>(FBitmap.Bits()),
             std::ptrdiff_t(FBitmap.Width()) * 4);
  }
  FBitmap.Changed();
  picture.Left = FShownArea.Left;
  picture.Top = FShownArea.Top;
}
