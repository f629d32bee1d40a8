// How a picture's stored pixels are turned to be shown, as its file says:
// through the system's codecs where they tell, else from the file's own
// bytes, read as the console program's readers read them on Linux.
#pragma once
#include <wincodec.h>

#include "platform/orientation.h"

// Whether pictures of this container are turned as their files say: the
// formats the console program turns on Linux. Other codecs (a camera's
// raw files, say) may turn their pictures themselves.
bool StoresOrientation(const GUID& container);

// The orientation the codecs' metadata gives a JPEG or TIFF frame, 1 to 8;
// 0 when they do not tell (some systems' codecs read no such metadata).
int ReadOrientation(IWICBitmapFrameDecode* frame, const GUID& container);

// The orientation a JPEG (Exif APP1), PNG (eXIf before the image data),
// WebP (EXIF chunk of an extended file) or TIFF (IFD0's tag) stream holds,
// read from its start; 1 to 8, 0 when there is none or the file is of
// another kind. Nothing the file says is trusted: a lying or cut file
// gives 0. The stream's position is left anywhere.
int ReadStoredOrientation(IStream* stream);
