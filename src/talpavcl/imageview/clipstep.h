// One file of a batch clip: load, cut the rectangle out, name the output and
// write it at the source's depth. The main window's run and kivotra-batch
// both go through here.
#pragma once
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "moxrect.h"
#include "pathname.h"

class TBitmap;
class moxImage;

// Output file name for `source`: beside it when `folder` is empty, else in
// `folder` under the source's file name; the extension becomes ".bmp".
std::string ClipOutputName(const std::string& source, const std::string& folder);

// `cut` becomes rect's size holding that area of `picture`, copied 1:1;
// whatever lies beyond the picture is black. Throws EOutOfResources when
// the cut-out cannot be allocated.
void CutPicture(TBitmap& picture, const moxRect& rect, TBitmap& cut);

enum class ClipOutcome {
  OK,
  LoadFailed,    // no reader took the file
  EmptyRect,     // width or height of the rectangle 0 or less
  CutFailed,     // the cut-out could not be made (too large)
  SameAsSource,  // the output would replace the source file
  ReplacesListed,  // the output would replace another file of the run
  Cancelled,     // stopped before writing
  WriteProtected,  // an existing output the user may not write
  WriteFailed,
};

// The files of one run. One file's cut-out must not destroy another of
// them: A.GIF's output A.bmp would otherwise replace a listed A.BMP.
// Names may be added while workers ask.
class ListedSources {
 public:
  explicit ListedSources(const std::vector<std::string>& names = {});
  void Add(const std::string& name);
  // By name, letter case aside, or as the same existing file.
  bool Contains(const std::string& name) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string> folded_;
  std::set<FileKey> files_;
};

// Where a caller's own steps go. Empty members do the plain thing.
struct ClipHooks {
  std::function<bool(const std::string& name)> Load;  // default: image.LoadFile
  std::function<void()> Pause;                        // after the load and before the write
  std::function<bool()> Cancelled;                    // asked just before writing
  const ListedSources* Sources = nullptr;             // the run's files, never written over
};

// Nothing is written unless the result is OK or WriteFailed.
ClipOutcome ClipOneFile(moxImage& image, const std::string& name, const moxRect& rect,
                        const std::string& folder, const ClipHooks& hooks = {});
