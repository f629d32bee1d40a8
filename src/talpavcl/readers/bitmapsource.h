// The picture control's own reader of Windows bitmap files, the last of its
// sources.
#pragma once
#include "picturesource.h"

class BitmapFileSource : public moxPictureSource {
 public:
  bool Accepts(const PictureFile& file) override;

 protected:
  ReadResult Read(const PictureFile& file, const TRect* needed, const ReadContext& context,
                  TBitmap& bitmap, LoadedPicture& picture) override;
};
