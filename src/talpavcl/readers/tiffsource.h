// TIFF files through libtiff, on the systems without the Windows codecs:
// a picture in strips is read only down to the last row the needed part
// takes; other layouts are read whole.
#pragma once
#include "picturesource.h"

class TiffFileSource : public moxPictureSource {
 public:
  bool Accepts(const PictureFile& file) override;

 protected:
  ReadResult Read(const PictureFile& file, const TRect* needed, const ReadContext& context,
                  TBitmap& bitmap, LoadedPicture& picture) override;
};
