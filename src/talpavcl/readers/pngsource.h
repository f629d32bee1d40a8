// PNG files through libpng, on the systems without the Windows codecs:
// reading stops after the last row the needed part takes.
#pragma once
#include "picturesource.h"

class PngFileSource : public moxPictureSource {
 public:
  bool Accepts(const PictureFile& file) override;
  bool Load(const PictureFile& file, TBitmap& bitmap, LoadedPicture& picture) override;
};
