// The picture control the main window uses: a moxImage that also reads
// GIF files with its own decoder and, on Windows, every format the Susie
// plug-ins or the outside viewer GV read. Files are tried in a fixed order:
// GIF (by content), plug-ins, GV, the bitmap reader.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "moximage.h"
#include "talpavcl/gif/moxgif.h"

#ifdef _WIN32
class moxGV;
class moxSusie;
#endif

class moxSuperImage : public moxImage {
 public:
  // Without outside sources the control reads GIF and bitmap files only;
  // without plug-ins no plug-in is loaded at all (kivotra-batch's
  // --no-plugins); without GV it reads through plug-ins on any thread
  // (kivotra-batch's workers, each with a plug-in helper of its own).
  enum Sources { AllSources, NoPlugins, NoGV, OwnReadersOnly };
  explicit moxSuperImage(TComponent* owner, Sources sources = AllSources);
  ~moxSuperImage() override;

  // The values last written; whether a source is really on is its own
  // Enable: it may refuse (GV's program missing, no plug-in loaded).
  bool GVEnable() const { return FGVEnable; }
  void SetGVEnable(bool value);
  bool SusieEnable() const { return FSusieEnable; }
  void SetSusieEnable(bool value);

  std::string GetFilter() override;

  virtual std::string GetPluginFolder();
  virtual void SetPluginFolder(const std::string& folder);
  virtual std::string GetGVPath();
  virtual void SetGVPath(const std::string& path);

  // LoadFile through the plug-ins and GV only, for a caller that reads
  // everything else elsewhere: a GIF file is not taken.
  moxLoadEnd LoadThroughOutside(const std::string& fileName);
  // Whether a plug-in or GV is on now.
  bool OutsideSourceOn() const;

  moxGIF& Gif() { return *FGif; }
#ifdef _WIN32
  // The plug-in manager; none without outside sources.
  moxSusie* Susie() { return FSusie.get(); }
#endif

 private:
  void GifFrameDrawn(moxGIF* sender, const TRect& rect);

  std::unique_ptr<moxGIF> FGif;
#ifdef _WIN32
  // None without outside sources.
  std::unique_ptr<moxGV> FGV;
  std::unique_ptr<moxSusie> FSusie;
#endif
  std::unique_ptr<moxPictureSource> FGifSource;
  std::unique_ptr<moxPictureSource> FSusieSource;
  std::unique_ptr<moxPictureSource> FGVSource;
#ifndef _WIN32
  // The readers of the formats the Windows codecs read elsewhere.
  std::vector<std::unique_ptr<moxPictureSource>> FFormatSources;
#endif
  bool FGVEnable = false;
  bool FSusieEnable = false;
};
