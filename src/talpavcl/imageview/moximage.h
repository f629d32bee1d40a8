// The picture control: automatic zoom, nine-way alignment or tiling, a
// background colour. A view of what its reader loaded: on its own it reads
// bitmap files, moxSuperImage every format; the depth and colour table
// are kept beside the picture.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmapfile/colortable.h"
#include "platform/control.h"
#include "platform/failure.h"
#include "platform/streams.h"
#include "platform/types.h"
#include "talpavcl/readers/picturereader.h"

enum moxAutoAlign : std::uint8_t {
  aaNone = 0,
  aaLeft = 1,
  aaRight = 2,
  aaCenterW = 3,
  aaTop = 4,
  aaTopLeft = 5,
  aaTopRight = 6,
  aaTopCenter = 7,
  aaBottom = 8,
  aaBottomLeft = 9,
  aaBottomRight = 10,
  aaBottomCenter = 11,
  aaCenterH = 12,
  aaCenterLeft = 13,
  aaCenterRight = 14,
  aaCenter = 15,
  aaTile = 16,
};

enum moxAutoZoom : std::uint8_t { azNone = 0, azSmall = 1, azLarge = 2, azAlways = 3 };

class moxImage : public TImage {
 public:
  explicit moxImage(TComponent* owner);
  ~moxImage() override;

  moxAutoAlign AutoAlign() const { return FAutoAlign; }
  moxAutoZoom AutoZoom() const { return FAutoZoom; }
  double Zoom() const { return FZoom; }
  TColor Color() const { return FColor; }
  const TRect& DrawRect() const { return FDrawRect; }

  // What is shown: the reader's bitmap.
  TBitmap& Picture() { return FReader->Picture(); }
  const TBitmap& Picture() const { return FReader->Picture(); }

  std::int32_t BitCount = 0;
  SixteenBitMasks Masks16;  // a 16-bit source's own
  // The shown picture's; a load that fails leaves it be.
  const ColorTable* GetColorTable() const { return FColorTable.get(); }

  // Whether loads show the hourglass. Only the window's own controls may: a
  // control on another thread must leave the screen alone.
  bool WaitCursor = true;

  std::function<void(moxImage* sender, TCanvas& canvas)> OnPaint;

  virtual void SetAutoAlign(moxAutoAlign value);
  virtual void SetAutoZoom(moxAutoZoom value);
  virtual void SetZoom(double value);
  virtual void SetColor(TColor value);
  virtual std::string GetFilter();
  // The file's picture, or where `needed` is given at least that part of it.
  bool LoadFile(const std::string& fileName, const TRect* needed = nullptr,
                const ReadContext& context = {});

  PictureReader& Reader() { return *FReader; }
  const PictureReader& Reader() const { return *FReader; }
  // See PictureReader::InsertSource.
  void InsertSource(std::size_t position, moxPictureSource* source);
  // The last load was not done and a source that would have read the file
  // had its outside program not answering.
  bool LastLoadUnanswered() const { return FReader->Last().Unanswered; }

  // Where the bitmap's first pixel lies in the picture loaded.
  std::int32_t PictureLeft() const { return FReader->Last().Picture.Left; }
  std::int32_t PictureTop() const { return FReader->Last().Picture.Top; }

  // Why the last load failed, as the reader that found it said; Ok after
  // one that succeeded.
  const Failure& LoadFailure() const { return FReader->Last().Reason; }
  // Which file the current picture came from; none before a load or after
  // one that failed.
  const std::optional<FileKey>& LoadedKey() const { return FReader->Last().Key; }

  void SetColorTable(ColorTablePtr table);
  void AssignColorTable(const ColorTable* table);

 protected:
  moxImage(TComponent* owner, std::unique_ptr<PictureReader> reader);
  // What a load left, shown.
  void Loaded(const PictureLoad& load);
  void Paint() override;
  virtual void DrawTiled(int w, int h);
  virtual void DrawPicture(int w, int h);

 private:
  moxAutoAlign FAutoAlign = aaNone;
  moxAutoZoom FAutoZoom = azNone;
  double FZoom = 1.0;
  TRect FDrawRect;
  TColor FColor = clNone;
  std::unique_ptr<PictureReader> FReader;
  ColorTablePtr FColorTable;
};
