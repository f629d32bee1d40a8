// Icons on the systems without the Windows codecs: the largest of an icon's
// pictures, as those codecs give it: 32 bits, the pixels its mask leaves
// out black. A picture in PNG form goes through the PNG reader, one in
// bitmap form through the bitmap code.
#pragma once
#include "picturesource.h"

class IcoFileSource : public moxPictureSource {
 public:
  bool Accepts(const PictureFile& file) override;

 protected:
  ReadResult Read(const PictureFile& file, const TRect* needed, const ReadContext& context,
                  TBitmap& bitmap, LoadedPicture& picture) override;
};
