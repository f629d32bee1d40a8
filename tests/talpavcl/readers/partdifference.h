// How far a part that a reader loaded lies from ImageMagick's whole picture.
#pragma once
#include <string>
#include <vector>

#include "magick_readback.h"
#include "platform/types.h"
#include "talpavcl/imageview/moximage.h"

// Largest difference of a channel between the loaded part and ImageMagick's
// whole picture at the same place; -1 when the sizes do not fit.
int LargestDifference(moxImage& image, const MagickPicture& whole, const TRect& part);

// Loads each of `parts` of the file as a cut asks for it and gives the
// largest difference from `whole` over them, each part taken where it meets
// the picture (all of it when it misses); -1 when a load fails or a part
// comes at the wrong place or size.
int LargestPartDifference(moxImage& image, const std::string& fileName, const MagickPicture& whole,
                          const std::vector<TRect>& parts);
