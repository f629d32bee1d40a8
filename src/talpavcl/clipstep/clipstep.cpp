#include "clipstep.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpformat.h"
#include "platform/bitmapfile/bmpwriter.h"
#include "platform/bitmapfile/pngwriter.h"
#include "platform/exceptions.h"
#include "platform/failuretext.h"
#include "platform/filename.h"
#include "platform/pathname.h"
#include "platform/safefilewriter.h"
#include "talpavcl/readers/picturereader.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The outcome of a failure at `step`: a stop and the budget are theirs
// wherever they happen.
ClipResult Failed(ClipOutcome step, const Failure& reason) {
  switch (reason.Kind) {
    case FailureKind::Stopped: return {ClipOutcome::Cancelled, reason};
    case FailureKind::OverBudget: return {ClipOutcome::OverBudget, reason};
    default: return {step, reason};
  }
}

// The colour check of a table that may lack colours runs here, once, on
// what is written: a small cut-out of a large picture costs little.
Failure WriteCutOut(const std::string& fileName, const PixelRows& pixels,
                    const moxPictureFormat& format, CutOutFormat as, bool isNew,
                    const FileTime* modified) {
  const ColorTable* table = format.Table.get();
  if (table && format.TableMayLackColors && !HoldsEveryColor(*table, pixels)) table = nullptr;
  if (as == CutOutFormat::Png)
    return WritePngFile(fileName, pixels, format.BitCount, table, isNew, modified);
  return WriteBitmapFile(fileName, pixels, format.BitCount, table, format.Masks16, isNew, modified);
}

// The listing's subfolder under the output folder, each missing level made;
// another worker may be making the same one.
bool MakeSubfolders(const std::string& folder, const std::string& subfolder) {
  std::string made = folder;
  for (std::size_t start = 0; start < subfolder.size();) {
    std::size_t end = start;
    while (end < subfolder.size() && subfolder[end] != '/' && subfolder[end] != '\\') ++end;
    made = JoinPath(made, subfolder.substr(start, end - start));
    if (!IsFolder(made) && !CreateFolder(made) && !IsFolder(made)) return false;
    start = end + 1;
  }
  return true;
}
}  // namespace

bool ClipRectAccepted(const moxRect& rect) {
  return std::int64_t(rect.Right) - rect.Left + 1 >= 0 &&
         std::int64_t(rect.Bottom) - rect.Top + 1 >= 0;
}

bool ClipRectEmpty(const moxRect& rect) {
  return std::int64_t(rect.Right) <= rect.Left || std::int64_t(rect.Bottom) <= rect.Top;
}

std::string ClipOutputName(const std::string& source, const OutputFolder& folder) {
  return CutOutName(source, folder, CutOutStyle());
}

void CutPicture(TBitmap& picture, const moxRect& rect, TBitmap& cut, const ReadContext& context) {
  const std::int64_t w = std::int64_t(rect.Right) - rect.Left;
  const std::int64_t h = std::int64_t(rect.Bottom) - rect.Top;
  if (w > INT32_MAX || h > INT32_MAX) throw EOutOfResources(FailureOf(FaultText::CutOutTooLarge));
  // The copy writes every pixel.
  cut.SetSizeForOverwrite(int(w), int(h), context);
  cut.Canvas().CopyMode = TCopyMode::cmSrcCopy;
  cut.Canvas().CopyRect(TRect(0, 0, int(w), int(h)), picture.Canvas(), rect);
}

ClipRun::ClipRun(const std::vector<std::string>& files) : FBase(CurrentFolder()) {
  for (const std::string& name : files) Add(name);
}

void ClipRun::Add(const std::string& given) {
  const std::string name = Resolve(given);
  std::lock_guard<std::mutex> lock(FMutex);
  FNames.insert(NameKey(name));
  FUnkeyed.push_back(name);
}

// By name, or as the same existing file. The listed files are looked at
// only once an output meets a file that is there: a run of new outputs
// never opens them, which on a long list took seconds before the first file.
bool ClipRun::Listed(const std::string& name) const {
  FileKey key;
  const bool exists = FileKeyOf(name, key);
  std::lock_guard<std::mutex> lock(FMutex);
  if (FNames.count(NameKey(name))) return true;
  if (!exists) return false;
  for (const std::string& listed : FUnkeyed)
    if (FileKey k; FileKeyOf(listed, k)) FFiles.insert(k);
  FUnkeyed.clear();
  return FFiles.count(key) != 0;
}

ClipOutcome ClipRun::Refusal(const std::string& source, const std::optional<FileKey>& sourceKey,
                             const std::string& output, bool isNew) const {
  // A ".bmp" source written beside itself would be lost; a new output can
  // be the source only by its name.
  if (isNew       ? NameKey(output) == NameKey(source)
      : sourceKey ? NamesSameFile(output, source, *sourceKey)
                  : NamesSameFile(output, source))
    return ClipOutcome::SameAsSource;
  if (isNew) {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FNames.count(NameKey(output))) return ClipOutcome::ReplacesListed;
  } else if (Listed(output)) {
    return ClipOutcome::ReplacesListed;
  }
  // d1/p.gif and d2/p.bmp into one folder: the second would replace the
  // first's cut-out.
  const std::string key = CanonicalName(output);
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (!FOutputs.insert(key).second) return ClipOutcome::SameOutput;
  }
  if (isNew) return ClipOutcome::OK;
  switch (CheckOutput(output)) {
    case OutputCheck::Writable: return ClipOutcome::OK;
    case OutputCheck::WriteProtected: return ClipOutcome::WriteProtected;
    case OutputCheck::NotRegularFile: return ClipOutcome::OutputNotRegularFile;
    case OutputCheck::LinkNotFollowed: return ClipOutcome::OutputLinkRefused;
  }
  return ClipOutcome::OK;
}

bool ClipRun::NewOutput(const std::string& output) const {
#ifdef _WIN32
  const std::size_t start = FileNameStart(output);
  if (start == 0) return false;
  const std::string folder = output.substr(0, start);
  std::lock_guard<std::mutex> lock(FMutex);
  auto [names, first] = FFolderNames.try_emplace(NameKey(folder));
  if (first) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(WideFileName(folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      // Unreadable: every name there is looked at on its own.
      FFolderNames.erase(names);
      return false;
    }
    do {
      names->second.insert(NameKey(FileNameFromWide(found.cFileName)));
      // The short name too: it reaches the same file.
      if (found.cAlternateFileName[0])
        names->second.insert(NameKey(FileNameFromWide(found.cAlternateFileName)));
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  return names->second.insert(NameKey(output.substr(start))).second;
#else
  (void)output;  // a look at a name costs the same whether it is there or not
  return false;
#endif
}

CutOutStyle CutOutStyleFor(const CutOutStyle& style, const std::string& label) {
  if (label.empty()) return style;
  CutOutStyle own = style;
  own.RectName = label;
  if (own.Pattern.find("{rect}") == std::string::npos) own.Pattern += "-{rect}";
  return own;
}

std::vector<ClipCut> SameForEveryCut(const ClipShape& shape, const ClipResult& result) {
  std::vector<ClipCut> cuts;
  for (std::size_t i = 0; i < shape.Count(); ++i) cuts.push_back({shape.Label(i), result});
  return cuts;
}

ClipResult FirstFailure(const std::vector<ClipCut>& cuts) {
  for (const ClipCut& cut : cuts)
    if (cut.Result != ClipOutcome::OK) return cut.Result;
  return {};
}

ClipResult ClipRun::ClipFile(PictureReader& reader, const std::string& name, const moxRect& rect,
                             const OutputFolder& folder, const ClipHooks& hooks,
                             const ClipListing& listing) const {
  ClipShape shape;
  shape.Rects = {{"", rect}};
  return ClipCuts(reader, name, shape, folder, hooks, listing).front().Result;
}

namespace {
// One cut-out from its name to its write.
struct PendingCut {
  std::string Output;
  CutOutStyle Style;
  bool Done = false;       // its result is final: kept, refused, failed
  bool Ready = false;      // cut, to be written
  moxRect Area;            // in the bitmap's pixels
  TBitmap* Cut = nullptr;  // none: written straight from the picture
  std::unique_ptr<TBitmap> Own;
};
}  // namespace

std::vector<ClipCut> ClipRun::ClipCuts(PictureReader& reader, const std::string& given,
                                       const ClipShape& shape, const OutputFolder& givenFolder,
                                       const ClipHooks& hooks, const ClipListing& listing) const {
  const std::string name = Resolve(given);
  const OutputFolder folder = givenFolder.Resolved(FBase);
  std::vector<ClipCut> cuts = SameForEveryCut(shape, {});
  std::vector<PendingCut> pending(cuts.size());
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    pending[i].Style = CutOutStyleFor(FStyle, cuts[i].Label);
    pending[i].Output = CutOutName(name, folder, pending[i].Style, listing);
    // Told as the names were given.
    cuts[i].Result.Output = CutOutName(given, givenFolder, pending[i].Style, listing);
  }
  auto end = [&](std::size_t i, ClipResult outcome) {
    outcome.Output = std::move(cuts[i].Result.Output);
    cuts[i].Result = std::move(outcome);
    pending[i].Done = true;
  };
  auto endAll = [&](const ClipResult& outcome) {
    for (std::size_t i = 0; i < cuts.size(); ++i)
      if (!pending[i].Done) end(i, outcome);
    return cuts;
  };
  // A cut-out there is whole (every write is atomic): it is kept unread,
  // unless a rule would have refused to write it.
  if (FStyle.SkipExisting) {
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      // Looked at itself: what the run knows of the folder may be older.
      const ClipOutcome refused = Refusal(name, std::nullopt, pending[i].Output, false);
      FileKey there;
      if ((refused == ClipOutcome::OK || refused == ClipOutcome::WriteProtected) &&
          FileKeyOf(pending[i].Output, there)) {
        cuts[i].Result.Kept = true;
        pending[i].Done = true;
      } else if (refused != ClipOutcome::OK) {
        end(i, {refused});
      }
    }
    if (std::all_of(pending.begin(), pending.end(), [](const PendingCut& p) { return p.Done; }))
      return cuts;
  }
  try {
    // Only the cut-outs of a picture loaded for them need decoding, where
    // they lie alike on every picture; else the picture's size decides.
    const std::optional<moxRect> fixed = ClipAreaFixed(shape);
    const bool loaded =
        hooks.Load
            ? hooks.Load(name)
            : reader.Load(name, fixed ? &*fixed : nullptr, hooks.Context).End == moxLoadEnd::Loaded;
    const PictureLoad& load = reader.Last();
    if (!loaded)
      return endAll(load.Unanswered ? ClipResult(ClipOutcome::GVUnanswered)
                                    : Failed(ClipOutcome::LoadFailed, load.Reason));
  } catch (const EFailure& e) {
    return endAll(Failed(ClipOutcome::LoadFailed, e.Reason()));
  } catch (...) {
    return endAll({ClipOutcome::LoadFailed});
  }
  const PictureLoad& load = reader.Last();
  // What is written is taken now, before anything else runs: whatever runs
  // meanwhile may load another picture. So with a pause every cut-out is
  // cut before the first pause, and only with nothing run between here
  // and the write is a rectangle inside the picture written straight from
  // it, one cut-out after the other.
  std::optional<moxPictureFormat> format;
  TBitmap& picture = reader.Picture();
  const std::optional<FileKey> sourceKey = load.Key;
  // The bitmap may hold only the part of the picture the cut-outs need;
  // the picture's size matters only where it was read whole.
  const std::int32_t left = load.Picture.Left, top = load.Picture.Top;
  const std::int32_t width = picture.Width(), height = picture.Height();
  const moxRect offset(left, top, left, top);
  auto cut = [&](std::size_t i) {
    PendingCut& p = pending[i];
    if (p.Done) return;
    try {
      if (!format) format = PictureFormat(load.Picture, picture);
      Failure why;
      const std::optional<moxRect> area = ClipAreaOn(shape, i, width, height, why);
      // A 0 by n bitmap is nothing a writer could give a meaningful file for.
      if (!area) return end(i, {ClipOutcome::OutsidePicture, why});
      if (ClipRectEmpty(*area)) return end(i, {ClipOutcome::EmptyRect});
      p.Area = *area - offset;
      const bool direct = !hooks.Pause && p.Area.Left >= 0 && p.Area.Top >= 0 &&
                          p.Area.Right <= picture.Width() && p.Area.Bottom <= picture.Height();
      if (!direct) {
        if (i == 0 && hooks.Cut) {
          p.Cut = hooks.Cut;
        } else {
          p.Own = std::make_unique<TBitmap>();
          p.Cut = p.Own.get();
        }
        CutPicture(picture, p.Area, *p.Cut, hooks.Context);
      }
      p.Ready = true;
    } catch (const EFailure& e) {
      end(i, Failed(ClipOutcome::CutFailed, e.Reason()));
    } catch (...) {
      end(i, {ClipOutcome::CutFailed});
    }
  };
  // A failure counts against the step it came from.
  ClipOutcome step = ClipOutcome::CutFailed;
  auto write = [&](std::size_t i) -> ClipResult {
    PendingCut& p = pending[i];
    step = ClipOutcome::CutFailed;
    if (hooks.Pause) hooks.Pause();
    if (hooks.Context.StopRequested()) return {ClipOutcome::Cancelled};
    const bool isNew = NewOutput(p.Output);
    // Skipping, the rules were asked before the load, and the name claimed.
    if (!FStyle.SkipExisting) {
      const ClipOutcome refused = Refusal(name, sourceKey, p.Output, isNew);
      if (refused != ClipOutcome::OK) return {refused};
    } else if (sourceKey ? NamesSameFile(p.Output, name, *sourceKey)
                         : NamesSameFile(p.Output, name)) {
      return {ClipOutcome::SameAsSource};
    }
    step = ClipOutcome::WriteFailed;
    if (!folder.Beside() && !MakeSubfolders(folder.Folder(), listing.Subfolder))
      return Failed(step, WriteFailure(""));
    FileTime sourceTime;
    const bool dated = FStyle.KeepDates && ModificationTimeOf(name, sourceTime);
    const PixelRows pixels = p.Cut ? PixelRows(*p.Cut) : PixelRows(picture, p.Area);
    const Failure written = WriteCutOut(p.Output, pixels, *format, p.Style.Format, isNew,
                                        dated ? &sourceTime : nullptr);
    p.Own.reset();
    if (!written.Ok()) return Failed(step, written);
    ClipResult result;
    result.Width = pixels.Width;
    result.Height = pixels.Height;
    result.Depth = p.Style.Format == CutOutFormat::Png ? PngWrittenDepth(format->BitCount)
                                                       : WrittenDepth(format->BitCount);
    return result;
  };
  auto guardedWrite = [&](std::size_t i) {
    if (pending[i].Done || !pending[i].Ready) return;
    try {
      end(i, write(i));
    } catch (const EFailure& e) {
      end(i, Failed(step, e.Reason()));
    } catch (...) {
      end(i, {step});
    }
  };
  if (hooks.Pause) {
    for (std::size_t i = 0; i < cuts.size(); ++i) cut(i);
    try {
      hooks.Pause();
    } catch (...) {
      for (std::size_t i = 0; i < cuts.size(); ++i)
        if (!pending[i].Done) end(i, {ClipOutcome::CutFailed});
    }
    for (std::size_t i = 0; i < cuts.size(); ++i) guardedWrite(i);
  } else {
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      cut(i);
      guardedWrite(i);
    }
  }
  return cuts;
}

ClipResult ClipOneFile(PictureReader& reader, const std::string& name, const moxRect& rect,
                       const OutputFolder& folder, const ClipHooks& hooks) {
  return ClipRun().ClipFile(reader, name, rect, folder, hooks);
}

std::vector<ClipCut> ClipOneFile(PictureReader& reader, const std::string& name,
                                 const ClipShape& shape, const OutputFolder& folder,
                                 const ClipHooks& hooks) {
  return ClipRun().ClipCuts(reader, name, shape, folder, hooks);
}
