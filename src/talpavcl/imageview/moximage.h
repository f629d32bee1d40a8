// The picture control: automatic zoom, nine-way alignment or tiling, a
// background colour, and bitmap files read with their bit depth and colour
// table kept beside the picture.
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
#include "talpavcl/readers/picturesource.h"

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

// How a load through some of a control's sources ended.
enum class moxLoadEnd {
  Loaded,
  Failed,    // a source took the file and failed, or it cannot be opened
  NotTaken,  // no source took it; the control is unchanged
};

// How a cut-out of a picture is written: the depth and colours its source
// gave, taken as one value so that whatever is loaded later leaves it be.
struct moxPictureFormat {
  int BitCount = 0;
  SixteenBitMasks Masks16;
  ColorTablePtr Table;  // none: the writer's own colours
  // Written with the table only when the cut-out shows no other colour.
  bool TableMayLackColors = false;
};

class moxImage : public TImage {
 public:
  explicit moxImage(TComponent* owner);
  ~moxImage() override;

  moxAutoAlign AutoAlign() const { return FAutoAlign; }
  moxAutoZoom AutoZoom() const { return FAutoZoom; }
  double Zoom() const { return FZoom; }
  TColor Color() const { return FColor; }
  const TRect& DrawRect() const { return FDrawRect; }

  std::int32_t BitCount = 0;
  SixteenBitMasks Masks16;  // a 16-bit source's own
  const ColorTable* GetColorTable() const { return FColorTable.get(); }

  // Whether loads and saves show the hourglass. Only the window's own
  // controls may: a control on another thread must leave the screen alone.
  bool WaitCursor = true;

  std::function<void(moxImage* sender, TCanvas& canvas)> OnPaint;

  virtual void SetAutoAlign(moxAutoAlign value);
  virtual void SetAutoZoom(moxAutoZoom value);
  virtual void SetZoom(double value);
  virtual void SetColor(TColor value);
  virtual std::string GetFilter();
  virtual bool LoadFile(const std::string& fileName);
  // The current picture's format, for its cut-outs.
  moxPictureFormat PictureFormat() const;
  // Writes `pixels` (a cut-out of a picture, say) in `format`; Ok, or why not.
  Failure SaveBitmap(const std::string& fileName, const PixelRows& pixels,
                     const moxPictureFormat& format) const;

  // The sources in the order they are tried; the bitmap reader comes last.
  // The control does not own what it is given; one source may serve
  // several controls (see picturesource.h).
  void InsertSource(std::size_t position, moxPictureSource* source);
  // LoadFile through the given sources only, in their order.
  moxLoadEnd LoadThrough(const std::string& fileName,
                         const std::vector<moxPictureSource*>& sources);
  // The last load was not done and a source that would have read the file
  // had its outside program not answering.
  bool LastLoadUnanswered() const { return FLastLoadUnanswered; }

  // The part of the picture a load is for (see PictureFile::Needed); none
  // for the whole, as a picture to be shown needs.
  std::optional<TRect> NeededPart;
  // Where the bitmap's first pixel lies in the picture loaded.
  std::int32_t PictureLeft() const { return FPictureLeft; }
  std::int32_t PictureTop() const { return FPictureTop; }

  // Why the last load failed, as the reader that found it said; Ok after
  // one that succeeded.
  const Failure& LoadFailure() const { return FLoadFailure; }
  // Which file the current picture came from; none before a load or after
  // one that failed.
  const std::optional<FileKey>& LoadedKey() const { return FLoadedKey; }

  void SetColorTable(ColorTablePtr table);
  void AssignColorTable(const ColorTable* table);

 protected:
  void Paint() override;
  virtual void DrawTiled(int w, int h);
  virtual void DrawPicture(int w, int h);

 private:
  moxAutoAlign FAutoAlign = aaNone;
  moxAutoZoom FAutoZoom = azNone;
  double FZoom = 1.0;
  TRect FDrawRect;
  TColor FColor = clNone;
  ColorTablePtr FColorTable;
  bool FTableMayLackColors = false;
  bool FMayExceed256Colors = false;
  bool FLastLoadUnanswered = false;
  std::unique_ptr<moxPictureSource> FBitmapReader;
  std::vector<moxPictureSource*> FSources;
  Failure FLoadFailure;
  std::optional<FileKey> FLoadedKey;
  std::int32_t FPictureLeft = 0, FPictureTop = 0;
};
