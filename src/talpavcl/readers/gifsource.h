// The GIF decoder as the first of the readers: it takes every file whose
// first bytes are a GIF header, whatever the file is called.
#pragma once
#include "picturesource.h"

class moxGIF;

class GifFileSource : public moxPictureSource {
 public:
  explicit GifFileSource(moxGIF& gif) : FGif(gif) {}
  bool Accepts(const PictureFile& file) override;

 protected:
  ReadResult Read(const PictureFile& file, const TRect* needed, const ReadContext& context,
                  TBitmap& bitmap, LoadedPicture& picture) override;

 private:
  moxGIF& FGif;
};
