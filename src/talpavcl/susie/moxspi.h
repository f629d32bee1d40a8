// One Susie plug-in. Its library is loaded and called in the plug-in
// helper (SpiHostProcess), never in this process: a plug-in that faults,
// hangs or ends its process costs the file it was reading, which fails
// with ESourceFailed naming the plug-in and what happened. While it
// delivers a decoded picture it is also that picture as a read-only
// bitmap-file stream: a header part of its own, then the pixels the helper
// handed over, read where they lie.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/bitmapfile/colortable.h"
#include "platform/bitmapfile/picturestream.h"
#include "spiapi.h"
#include "spihostprocess.h"

class moxSPI : public TPictureStream {
 public:
  // `host` makes the calls; it outlives the plug-in.
  moxSPI(const std::string& path, SpiHostProcess& host);

  // Loads the library and reads its formats; true when it answered info
  // index 0. A plug-in that faults here is left out.
  bool LoadPlugin(const std::string& path);

  // Offers the file: AskSupported, then, if taken, AskPictureInfo.
  void SetSourceFile(const std::string& fileName, const ReadContext& context = {});
  // Throws EFOpenError when the file cannot be opened.
  bool AskSupported(const ReadContext& context = {});
  bool AskPictureInfo();

  // On true the picture is in `bitmap` and `table` holds its colour table
  // (none above 8 bits); false when the plug-in fails. Throws
  // ESourceFailed when it says it succeeded but hands back blocks that do
  // not hold what their header promises, EOutOfResources
  // when the picture is larger than the context's memory budget allows, and
  // the reason a plug-in of ours gives for a file it cannot read. A plug-in
  // of ours reads only `needed` (as shown; none: the whole picture) where
  // it can: DecodedLeft and DecodedTop say where the bitmap lies.
  bool DecodePicture(TBitmap& bitmap, ColorTablePtr& table, const TRect* needed = nullptr,
                     const ReadContext& context = {});
  bool DecodePreview(TBitmap& bitmap, ColorTablePtr& table);
  // The plug-in's header block and pixel block, as handed over.
  bool DeliverBitmap(TBitmap& bitmap, const std::uint8_t* header, std::size_t headerBytes,
                     const std::uint8_t* pixels, std::size_t pixelBytes, ColorTablePtr& table,
                     const ReadContext& context = {});

  std::int32_t LastError = 0;
  bool Valid = false;
  // It did not answer a call, in this manager or another of the process:
  // passed over until a manager's plug-ins are chosen again.
  bool Unanswered() const;
  void SetUnanswered(bool unanswered) const;
  std::string FileName;  // without its folder, as the system listed it
  std::string Path;      // as loaded, UTF-8
  std::string Filter;
  std::string SourceFile;  // UTF-8
  bool Supported = false;
  PictureInfo Info = {};
  std::optional<std::string> InfoText;
  // Bits per pixel of the header the last delivered picture came with.
  std::int32_t DecodedBitCount = 0;
  std::int32_t DecodedLeft = 0, DecodedTop = 0;

 private:
  bool Decode(bool preview, TBitmap& bitmap, ColorTablePtr& table, const TRect* needed,
              const ReadContext& context);
  [[noreturn]] void Refused(const Failure& reason) const;
  // Answers for a call that did not come back: throws.
  [[noreturn]] void Failed(SpiHostProcess::End end);
  // A picture said to be read whose blocks do not hold one: throws.
  [[noreturn]] void Broken() const;
  std::uint64_t Budget(const ReadContext& context) const;
  void CheckBudget(const ReadContext& context) const;

  SpiHostProcess& FHost;
  // What the helper answered when the file was offered, for AskPictureInfo.
  bool FOffered = false;
  bool FHasInfoEntry = false;
  std::int32_t FInfoResult = 0;
  PictureInfo FInfo = {};
  std::int32_t FTextState = 0;
  std::string FText;
};
