// Until the bitmap file writer is part of the build, test programs that
// link the picture control get a writer that always fails.
#include "talpavcl/imageview/bmpwriter.h"

__attribute__((weak)) bool SaveBitmapFile(const std::string&, TBitmap&, int, const ColorTable*) { return false; }
