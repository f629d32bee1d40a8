// JPEG files through libjpeg-turbo, on the systems without the Windows
// codecs: decoding only the rows and columns the needed part takes.
#pragma once
#include "picturesource.h"

class JpegFileSource : public moxPictureSource {
 public:
  bool Accepts(const PictureFile& file) override;
  bool Load(const PictureFile& file, TBitmap& bitmap, LoadedPicture& picture) override;
};
