// JPEG files through libjpeg-turbo, on the systems without the Windows
// codecs: decoding only the rows and columns the needed part takes.
#pragma once
#include "picturesource.h"

class JpegFileSource : public moxPictureSource {
 public:
  bool Accepts(const PictureFile& file) override;

 protected:
  ReadResult Read(const PictureFile& file, const TRect* needed, const ReadContext& context,
                  TBitmap& bitmap, LoadedPicture& picture) override;
};
