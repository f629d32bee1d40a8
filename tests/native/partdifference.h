// How far a part that a reader loaded lies from ImageMagick's whole picture.
#pragma once
#include "magick_readback.h"
#include "platform/types.h"
#include "talpavcl/imageview/moximage.h"

// Largest difference of a channel between the loaded part and ImageMagick's
// whole picture at the same place; -1 when the sizes do not fit.
int LargestDifference(moxImage& image, const MagickPicture& whole, const TRect& part);
