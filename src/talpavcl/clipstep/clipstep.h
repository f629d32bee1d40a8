// The batch clip, shared by the main window's run and kivotra-batch: the
// checks made before a run, the output-name rule, and one file's step (load,
// cut the rectangle out, refuse outputs that would destroy a file, write at
// the source's depth). The front ends only add their own hooks on top: the
// window its progress marks, Escape and message processing, kivotra-batch
// its workers.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cliparea.h"
#include "cutoutstyle.h"
#include "moxrect.h"
#include "outputfolder.h"
#include "platform/failure.h"
#include "platform/pathname.h"
#include "platform/readcontext.h"

class TBitmap;
class PictureReader;

// Before a run: widths and heights of 0 and -1 are let through (their files
// end EmptyRect), anything narrower is refused.
bool ClipRectAccepted(const moxRect& rect);
// No pixel to cut: a width or height of 0 or less. The window refuses such
// a rectangle before its run; a file clipped with one ends EmptyRect.
bool ClipRectEmpty(const moxRect& rect);

// Output file name for `source` in the default style: beside it, or in the
// folder under the source's file name; the extension becomes ".bmp".
std::string ClipOutputName(const std::string& source, const OutputFolder& folder);

// `cut` becomes rect's size holding that area of `picture`, copied 1:1;
// whatever lies beyond the picture is black. A cut of its size already is
// reused, charged to the context's memory account. Throws EOutOfResources
// when the cut-out cannot be allocated.
void CutPicture(TBitmap& picture, const moxRect& rect, TBitmap& cut,
                const ReadContext& context = {});

enum class ClipOutcome {
  OK,
  LoadFailed,            // no reader took the file
  GVUnanswered,          // no reader took it, and GV, which might have, does not answer
  EmptyRect,             // width or height of the rectangle 0 or less
  CutFailed,             // the cut-out could not be made (too large)
  SameAsSource,          // the output would replace the source file
  ReplacesListed,        // the output would replace another file of the run
  SameOutput,            // an earlier file of the run has the same output name
  OverBudget,            // the picture and its cut-out need more than the whole memory budget
  Cancelled,             // stopped before writing, or the reader stopped at the request
  NameTooLong,           // longer than any name the system opens: never looked at
  WriteProtected,        // an existing output the user may not write
  OutputNotRegularFile,  // a folder, pipe or device at the output name: left as it is
  OutputLinkRefused,     // a dangling link at the output name, or one another user planted
  WriteFailed,
  OutsidePicture,  // the rectangle's rule finds nothing to cut on this picture
};

// What became of one file: the outcome, and for one that failed where a
// reader, the memory or a stop request said why, that reason.
struct ClipResult {
  ClipResult(ClipOutcome outcome = ClipOutcome::OK, Failure reason = {})
      : Outcome(outcome), Reason(std::move(reason)) {}
  ClipOutcome Outcome;
  Failure Reason;
  // Once the output is named: its name, and for one written its size and
  // bits a pixel; for one kept (SkipExisting) Kept, the size unknown.
  std::string Output;
  int Width = 0, Height = 0, Depth = 0;
  bool Kept = false;
};
inline bool operator==(const ClipResult& result, ClipOutcome outcome) {
  return result.Outcome == outcome;
}
inline bool operator!=(const ClipResult& result, ClipOutcome outcome) {
  return result.Outcome != outcome;
}

// One cut-out of a file: its rectangle's label (ClipShape::Label) and result.
struct ClipCut {
  std::string Label;
  ClipResult Result;
};
// Every cut-out of `shape` with the same result, as for a file never clipped.
std::vector<ClipCut> SameForEveryCut(const ClipShape& shape, const ClipResult& result);
// The file's one result: the first cut-out's that failed, else OK.
ClipResult FirstFailure(const std::vector<ClipCut>& cuts);

// The style of the cut-out of a rectangle labelled `label`
// (ClipShape::Label): {rect} stands for the label, and a pattern without
// it gets "-{rect}" so that no two cut-outs of a file share a name; an
// empty label leaves the style as it is.
CutOutStyle CutOutStyleFor(const CutOutStyle& style, const std::string& label);

// Where a caller's own steps go. Empty members do the plain thing.
struct ClipHooks {
  // Default: the reader loads the part the cut needs. One of the caller's
  // own (the window's preview, which shows the whole picture) loads through
  // the same reader, which tells the outcome (PictureReader::Last).
  std::function<bool(const std::string& name)> Load;
  std::function<void()> Pause;  // after the load and before the write
  TBitmap* Cut = nullptr;  // where a cut-out is taken, kept from file to file; else one of its own
  // The memory account of the plain load, and the stop request: of the
  // plain load, and asked just before writing.
  ReadContext Context;
};

// One run over a list of files. Several workers may clip through one run at
// once, each with a picture control of its own.
class ClipRun {
 public:
  // The files as listed when the run starts; no cut-out may replace one of
  // them (A.GIF's A.bmp would otherwise destroy a listed A.BMP). Relative
  // names, of files and of the output folder, are taken against the
  // current folder as it is now, whoever changes it later (a plug-in may).
  explicit ClipRun(const std::vector<std::string>& files = {});
  // How the outputs are named and written; set before the first file.
  void SetStyle(const CutOutStyle& style) { FStyle = style; }
  const CutOutStyle& Style() const { return FStyle; }
  // The output name of a file as given, against the run's start folder.
  std::string OutputName(const std::string& given, const OutputFolder& folder,
                         const ClipListing& listing = {}, const std::string& label = "") const {
    return CutOutName(Resolve(given), folder.Resolved(FBase), CutOutStyleFor(FStyle, label),
                      listing);
  }
  // A file that joins the run while it goes, from any thread.
  void Add(const std::string& name);
  // The name against the run's start folder.
  std::string Resolve(const std::string& name) const { return AbsoluteName(name, FBase); }

  // Nothing is written unless the result is OK or WriteFailed. The first
  // file to reach its write step with an output name keeps it: later ones
  // end SameOutput, so files that share an output name must be clipped in
  // list order. With SkipExisting an output already there is claimed and
  // kept before the file is loaded.
  ClipResult ClipFile(PictureReader& reader, const std::string& name, const moxRect& rect,
                      const OutputFolder& folder, const ClipHooks& hooks = {},
                      const ClipListing& listing = {}) const;
  // The file loaded once, then every cut-out of `shape` cut and written in
  // turn, each with its own result, in the shape's order.
  std::vector<ClipCut> ClipCuts(PictureReader& reader, const std::string& name,
                                const ClipShape& shape, const OutputFolder& folder,
                                const ClipHooks& hooks = {}, const ClipListing& listing = {}) const;

 private:
  // The rules that keep an output from being written; OK when none holds.
  // Claims the output name when none does.
  // `sourceKey`: the file the picture was loaded from, when known.
  ClipOutcome Refusal(const std::string& source, const std::optional<FileKey>& sourceKey,
                      const std::string& output, bool isNew) const;
  bool Listed(const std::string& name) const;
  // Whether nothing is at `output` by what its folder held when the run
  // first wrote there and what the run claimed since; claims it. Each look
  // at a name not there reads the whole folder under Wine, which made a
  // long run slower file by file; one listing of the folder does instead.
  bool NewOutput(const std::string& output) const;

  const std::string FBase;
  CutOutStyle FStyle;
  mutable std::mutex FMutex;
  std::set<std::string> FNames;  // NameKey of each listed name
  mutable std::set<FileKey> FFiles;
  mutable std::vector<std::string> FUnkeyed;  // listed, their files not looked at yet
  mutable std::set<std::string> FOutputs;     // CanonicalName of each output taken
  // NameKey of each name in an output folder, by the folder's NameKey.
  mutable std::map<std::string, std::unordered_set<std::string>> FFolderNames;
};

// One file on its own, as a run of one.
ClipResult ClipOneFile(PictureReader& reader, const std::string& name, const moxRect& rect,
                       const OutputFolder& folder, const ClipHooks& hooks = {});
std::vector<ClipCut> ClipOneFile(PictureReader& reader, const std::string& name,
                                 const ClipShape& shape, const OutputFolder& folder,
                                 const ClipHooks& hooks = {});
