// WebP files through libwebp, on the systems without the Windows codecs:
// only the needed part is decoded.
#pragma once
#include "picturesource.h"

class WebpFileSource : public moxPictureSource {
 public:
  bool Accepts(const PictureFile& file) override;

 protected:
  ReadResult Read(const PictureFile& file, const TRect* needed, const ReadContext& context,
                  TBitmap& bitmap, LoadedPicture& picture) override;
};
