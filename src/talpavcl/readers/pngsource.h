// PNG files through libpng, on the systems without the Windows codecs:
// reading stops after the last row the needed part takes.
#pragma once
#include "picturesource.h"

class PngFileSource : public moxPictureSource {
 public:
  bool Accepts(const PictureFile& file) override;

 protected:
  ReadResult Read(const PictureFile& file, const TRect* needed, const ReadContext& context,
                  TBitmap& bitmap, LoadedPicture& picture) override;
};
