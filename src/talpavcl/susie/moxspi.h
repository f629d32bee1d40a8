// One loaded Susie plug-in. While it delivers a decoded picture it is also
// that picture as a read-only bitmap-file stream: a header part of its own,
// then the plug-in's pixel memory, read where it lies.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/bitmapfile/colortable.h"
#include "platform/bitmapfile/picturestream.h"
#include "platform/win32/scoped.h"
#include "spiapi.h"

class moxSPI : public TPictureStream {
 public:
  explicit moxSPI(const std::string& path);
  ~moxSPI() override;

  // Loads the library and reads its formats; true when it answered info
  // index 0.
  bool LoadPlugin(const std::string& path);
  // False when the system refuses to unload; the library then stays.
  bool FreePlugin();
  // GetPluginInfo's answer, 0 when there is no library or no such export.
  int QueryPluginInfo(int index, char* buffer, int size);

  // Offers the file: AskSupported, then, if taken, AskPictureInfo.
  void SetSourceFile(const std::string& fileName);
  // Throws EFOpenError when the file cannot be opened.
  bool AskSupported();
  bool AskPictureInfo();

  // On true the picture is in `bitmap` and `table` holds its colour table
  // (none above 8 bits); false when the plug-in fails or hands back blocks
  // that do not hold what their header promises.
  bool DecodePicture(TBitmap& bitmap, ColorTablePtr& table);
  bool DecodePreview(TBitmap& bitmap, ColorTablePtr& table);
  // Takes ownership of both blocks and frees them.
  bool DeliverBitmap(TBitmap& bitmap, HLOCAL header, HLOCAL pixels, ColorTablePtr& table);

  std::int32_t LastError = 0;
  bool Valid = false;
  std::string FileName;  // without its folder, as the system listed it
  ScopedLibrary Module;
  std::string Filter;
  std::string SourceFile;
  bool Supported = false;
  PictureInfo Info = {};
  std::optional<std::string> InfoText;
  std::unique_ptr<moxSPI> Next;
  // Bits per pixel of the header the last delivered picture came with.
  std::int32_t DecodedBitCount = 0;

 private:
  bool Decode(GetPictureProc entry, TBitmap& bitmap, ColorTablePtr& table);

  GetPluginInfoProc FGetPluginInfo = nullptr;
  IsSupportedProc FIsSupported = nullptr;
  GetPictureInfoProc FGetPictureInfo = nullptr;
  GetPictureProc FGetPicture = nullptr;
  GetPreviewProc FGetPreview = nullptr;
};
