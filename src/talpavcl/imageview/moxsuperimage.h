// The picture control the main window uses: a moxImage that also reads
// GIF files with its own decoder (and, switched on, further sources).
#pragma once
#include <memory>
#include <string>

#include "talpavcl/gif/moxgif.h"
#include "moximage.h"

class moxSuperImage : public moxImage {
 public:
  explicit moxSuperImage(TComponent* owner);
  ~moxSuperImage() override;

  bool GVEnable() const { return FGVEnable; }
  void SetGVEnable(bool value);
  bool SusieEnable() const { return FSusieEnable; }
  void SetSusieEnable(bool value);

  std::string GetFilter() override;

  moxGIF& Gif() { return *FGif; }

 private:
  void GifFrameDrawn(moxGIF* sender, const TRect& rect);

  moxGIF* FGif;  // owned as a component of this control
  std::unique_ptr<moxPictureSource> FGifSource;
  bool FGVEnable = false;
  bool FSusieEnable = false;
};
