// WebP files through libwebp, on the systems without the Windows codecs:
// only the needed part is decoded.
#pragma once
#include "picturesource.h"

class WebpFileSource : public moxPictureSource {
 public:
  bool Accepts(const PictureFile& file) override;
  bool Load(const PictureFile& file, TBitmap& bitmap, LoadedPicture& picture) override;
};
