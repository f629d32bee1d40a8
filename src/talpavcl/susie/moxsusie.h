// The Susie plug-in manager: loads the plug-ins of a folder into a list
// sorted by file name, builds their open-dialog filter and has the first
// plug-in that accepts a picture file decode it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "moxspi.h"
#include "platform/bitmapfile/colortable.h"
#include "platform/readcontext.h"
#include "spihostprocess.h"

class TBitmap;

class moxSusie {
 public:
  // Loads the plug-ins of the system folder the registry names, then those
  // of the program's own folder.
  moxSusie();
  ~moxSusie();
  moxSusie(const moxSusie&) = delete;
  moxSusie& operator=(const moxSusie&) = delete;

  // Adds the plug-ins of `folder` (those whose file names are new) and
  // switches decoding on when any plug-in is loaded.
  void SetPluginFolder(const std::string& folder);
  // Decoding can only be switched on while a plug-in is loaded.
  void SetEnable(bool on);
  // A plug-in that did not answer is passed over, by every manager of the
  // process, until the user chooses the plug-ins again: then it is asked.
  void AskAgain();
  // The filter items of every plug-in in list order, joined by "|".
  std::string GetFilter() const;
  // The plug-in at a zero-based position, or none.
  moxSPI* GetPlugin(int index) const;
  moxSPI* FindPlugin(const std::string& name) const;
  // True when the plug-in is in the list, loaded now or before.
  bool AddPlugin(const std::string& path);
  void LoadPlugins(const std::string& folder);
  void UpdateEnable();
  void FindPluginFolder();

  // On true the picture is in `bitmap` and BitCount() and GetColorTable()
  // describe it; the caller copies the table and then calls
  // SetColorTable(nullptr). The name is UTF-8. Throws EFOpenError when the
  // file exists but cannot be opened, ESourceFailed when a plug-in faulted
  // or hung on it (the next file gets a fresh helper), EOutOfResources when
  // the picture is over the context's memory budget. A load begun while one
  // waits for its plug-in (from the window's messages) answers false. A
  // plug-in of ours reads only `needed` where it can (see PictureLeft, Top).
  bool LoadPicture(const std::string& fileName, TBitmap& bitmap, const TRect* needed = nullptr,
                   const ReadContext& context = {});
  void SetColorTable(ColorTablePtr table);
  // The name as the plug-ins take it: in the ANSI code page (AnsiFileName).
  void SetFileName(const std::string& fileName, const ReadContext& context = {});
  // The first plug-in in list order that accepts FileName() becomes Current().
  bool SelectPlugin(const ReadContext& context = {});
  bool DecodePicture(TBitmap& bitmap, const TRect* needed = nullptr,
                     const ReadContext& context = {});
  bool DecodePreview(TBitmap& bitmap);

  const std::string& PluginFolder() const { return FPluginFolder; }
  bool Enable() const { return FEnable; }
  const std::string& FileName() const { return FFileName; }
  bool Found() const { return FFound; }
  std::int32_t BitCount() const { return FBitCount; }
  // Where the bitmap of the last picture lies in the picture as shown.
  std::int32_t PictureLeft() const { return FPictureLeft; }
  std::int32_t PictureTop() const { return FPictureTop; }
  const ColorTable* GetColorTable() const { return FColorTable.get(); }
  std::int32_t PluginCount() const { return std::int32_t(FPlugins.size()); }
  moxSPI* Current() const { return FCurrent; }
  // The helper process every plug-in call goes to: its stop request,
  // waiting, time-out and memory bound are the owner's to set.
  SpiHostProcess& Host() { return FHost; }

 private:
  bool Decode(bool preview, TBitmap& bitmap, const TRect* needed, const ReadContext& context);

  SpiHostProcess FHost;  // outlives the plug-ins, which call through it
  std::string FPluginFolder;
  bool FEnable = false;
  std::string FFileName;
  bool FFound = false;
  std::int32_t FBitCount = 0;
  std::int32_t FPictureLeft = 0, FPictureTop = 0;
  ColorTablePtr FColorTable;
  std::vector<std::unique_ptr<moxSPI>> FPlugins;  // sorted by PluginNameBefore, names unique
  moxSPI* FCurrent = nullptr;
  bool FLoading = false;
};
