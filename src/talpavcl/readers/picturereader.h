// A picture file read through the program's readers, tried in a fixed
// order: the GIF decoder (by content, whatever the file is called), then on
// Windows the Susie plug-ins and GV, on Linux JPEG, PNG, TIFF, WebP and ICO
// through the libraries made for each, and last the bitmap reader. See
// picturesource.h for how one load goes.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "picturesource.h"
#include "platform/bitmap.h"
#include "platform/streams.h"
#include "talpavcl/gif/moxgif.h"

#ifdef _WIN32
class moxGV;
class moxSusie;
#endif

// How a load ended.
enum class moxLoadEnd {
  Loaded,
  Failed,    // a source took the file and failed, or it cannot be opened
  NotTaken,  // no source took it
};

// One load's outcome: how it ended, why not where it failed, and what the
// source told of the picture where it was loaded.
struct PictureLoad {
  moxLoadEnd End = moxLoadEnd::Failed;
  Failure Reason;  // Ok when loaded
  // Not loaded, and a source that would have read the file had its outside
  // program not answering.
  bool Unanswered = false;
  LoadedPicture Picture;
  std::optional<FileKey> Key;  // the file it came from, when loaded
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
// Judged on the whole picture, so that every cut-out of one file gets one
// depth.
moxPictureFormat PictureFormat(const LoadedPicture& picture, const TBitmap& bitmap);

class PictureReader {
 public:
  // Without outside sources the reader reads GIF and bitmap files (and on
  // Linux the library formats) only; without plug-ins no plug-in is loaded
  // at all (kivotra-batch's --no-plugins); without GV it reads through
  // plug-ins on any thread (kivotra-batch's workers, each with a plug-in
  // helper of its own). BitmapOnly: the bitmap reader alone.
  enum Sources { AllSources, NoPlugins, NoGV, OwnReadersOnly, BitmapOnly };
  explicit PictureReader(Sources sources);
  ~PictureReader();
  PictureReader(const PictureReader&) = delete;
  PictureReader& operator=(const PictureReader&) = delete;

  // Draws the file's picture into Picture(), or where `needed` is given at
  // least that part of it (see LoadedPicture::Left, Top), and keeps the
  // outcome as Last(). The file is opened once, here.
  const PictureLoad& Load(const std::string& fileName, const TRect* needed,
                          const ReadContext& context);
  // The same through the plug-ins and GV only, for a caller that reads
  // everything else elsewhere: a GIF file is not taken.
  const PictureLoad& LoadThroughOutside(const std::string& fileName, const TRect* needed,
                                        const ReadContext& context);

  // The bitmap every load draws into: after a failed load it may hold part
  // of a picture.
  TBitmap& Picture() { return FPicture; }
  const TBitmap& Picture() const { return FPicture; }
  // The last load's outcome; a caller that fills Picture() itself says here
  // what it put there.
  PictureLoad& Last() { return FLast; }
  const PictureLoad& Last() const { return FLast; }

  // A source of the caller's own, tried at `position` of the order. The
  // reader does not own it.
  void InsertSource(std::size_t position, moxPictureSource* source);

  // The values last written; whether a source is really on is its own
  // Enable: it may refuse (GV's program missing, no plug-in loaded).
  bool GVEnable() const { return FGVEnable; }
  void SetGVEnable(bool value);
  bool SusieEnable() const { return FSusieEnable; }
  void SetSusieEnable(bool value);
  std::string PluginFolder() const;
  void SetPluginFolder(const std::string& folder);
  std::string GVPath() const;
  void SetGVPath(const std::string& path);
  // Whether a plug-in or GV is on now.
  bool OutsideSourceOn() const;

  moxGIF& Gif() { return *FGif; }
#ifdef _WIN32
  // None without outside sources.
  moxSusie* Susie() { return FSusie.get(); }
  moxGV* GV() { return FGV.get(); }
#endif

 private:
  PictureLoad LoadThrough(const std::string& fileName, const TRect* needed,
                          const ReadContext& context,
                          const std::vector<moxPictureSource*>& sources);

  TBitmap FPicture;
  PictureLoad FLast;

  std::unique_ptr<moxGIF> FGif;
#ifdef _WIN32
  std::unique_ptr<moxGV> FGV;
  std::unique_ptr<moxSusie> FSusie;
#endif
  // Every source of the reader's own, and the order they are tried in.
  std::vector<std::unique_ptr<moxPictureSource>> FOwn;
  std::vector<moxPictureSource*> FSources;
  std::vector<moxPictureSource*> FOutside;  // the plug-ins, then GV
  bool FGVEnable = false;
  bool FSusieEnable = false;
};
