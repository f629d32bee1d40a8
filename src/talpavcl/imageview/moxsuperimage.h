// The picture control the main window uses: a moxImage whose reader takes
// every format the program reads (see PictureReader), GIF animations shown
// frame by frame with their delays.
#pragma once
#include <string>

#include "moximage.h"

class moxSuperImage : public moxImage {
 public:
  using Sources = PictureReader::Sources;
  static constexpr Sources AllSources = PictureReader::AllSources;
  static constexpr Sources NoPlugins = PictureReader::NoPlugins;
  static constexpr Sources NoGV = PictureReader::NoGV;
  static constexpr Sources OwnReadersOnly = PictureReader::OwnReadersOnly;
  explicit moxSuperImage(TComponent* owner, Sources sources = AllSources);

  bool GVEnable() const { return Reader().GVEnable(); }
  void SetGVEnable(bool value) { Reader().SetGVEnable(value); }
  bool SusieEnable() const { return Reader().SusieEnable(); }
  void SetSusieEnable(bool value) { Reader().SetSusieEnable(value); }

  std::string GetFilter() override;

  std::string GetPluginFolder() const { return Reader().PluginFolder(); }
  void SetPluginFolder(const std::string& folder) { Reader().SetPluginFolder(folder); }
  std::string GetGVPath() const { return Reader().GVPath(); }
  void SetGVPath(const std::string& path) { Reader().SetGVPath(path); }

  // LoadFile through the plug-ins and GV only: a GIF file is not taken.
  moxLoadEnd LoadThroughOutside(const std::string& fileName, const ReadContext& context = {});
  bool OutsideSourceOn() const { return Reader().OutsideSourceOn(); }

  moxGIF& Gif() { return Reader().Gif(); }
#ifdef _WIN32
  // The plug-in manager; none without outside sources.
  moxSusie* Susie() { return Reader().Susie(); }
#endif
};
