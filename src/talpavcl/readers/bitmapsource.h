// The picture control's own reader of Windows bitmap files, the last of its
// sources.
#pragma once
#include "picturesource.h"

class BitmapFileSource : public moxPictureSource {
 public:
  bool Accepts(const PictureFile& file) override;
  bool Load(const PictureFile& file, TBitmap& bitmap, LoadedPicture& picture) override;
};
