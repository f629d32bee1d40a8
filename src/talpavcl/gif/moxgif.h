// GIF87a / GIF89a decoder: draws every image and plain-text block of a file
// onto a caller's bitmap, honouring the Graphic Control Extension.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "imageview/colortable.h"
#include "platform/bitmap.h"
#include "platform/component.h"
#include "platform/streams.h"
#include "platform/types.h"

class moxGIF : public TComponent {
 public:
  explicit moxGIF(TComponent* owner);
  ~moxGIF() override;

  // Throws EInvalidGraphic "GIFイメージが不正です" for data that is not a valid GIF.
  virtual void LoadFromStream(TStream& stream, TBitmap& bitmap);
  virtual void LoadFromFile(const std::string& fileName, TBitmap& bitmap);
  virtual bool ReadHeader(TStream& stream);
  virtual bool IsGIFFile(const std::string& fileName);

  const ColorTable* Palette() const { return FPalette.get(); }
  void SetPalette(ColorTablePtr palette);
  // Whether the last header read had a Global Color Table.
  bool HasGlobalColorTable() const { return FHasGlobalColorTable; }

  bool Enabled = true;
  bool UseTransparency = true;
  bool DrawPlainText = true;
  bool UseDelay = true;
  bool KeepSize = false;
  bool Aborted = false;
  TColor BackgroundColor = clBlack;
  std::uint32_t RasterOp = SRCCOPY;
  TColor FillColor = clNone;

  std::function<void(moxGIF* sender, const TRect& rect)> OnFrame;
  std::function<void(moxGIF* sender, const char* text)> OnComment;
  std::function<void(moxGIF* sender, const std::uint8_t* buffer, std::uint32_t size)> OnApplication;
  std::function<bool(moxGIF* sender)> OnUserInput;

 private:
  ColorTablePtr FPalette;
  bool FHasGlobalColorTable = false;
};
