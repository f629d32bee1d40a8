// EXIF orientation through the system's codecs; the rule itself is portable.
#pragma once
#include <wincodec.h>

#include "platform/orientation.h"

// The orientation of a JPEG frame through the codecs' metadata, 1 to 8;
// 0 when they do not tell (some systems' codecs read no JPEG metadata).
int ReadOrientation(IWICBitmapFrameDecode* frame);

// The orientation from the Exif block of a JPEG stream read from its start,
// 1 to 8; 0 when there is none. The stream's position is left anywhere.
int ReadExifOrientation(IStream* stream);
