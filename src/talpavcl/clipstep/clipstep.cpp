#include "clipstep.h"

#include <cstdint>

#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpwriter.h"
#include "platform/exceptions.h"
#include "platform/safefilewriter.h"
#include "talpavcl/readers/picturereader.h"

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
                    const moxPictureFormat& format) {
  const ColorTable* table = format.Table.get();
  if (table && format.TableMayLackColors && !HoldsEveryColor(*table, pixels)) table = nullptr;
  return WriteBitmapFile(fileName, pixels, format.BitCount, table, format.Masks16);
}
}  // namespace

bool ClipRectAccepted(const moxRect& rect) {
  return std::int64_t(rect.Right) - rect.Left + 1 >= 0 &&
         std::int64_t(rect.Bottom) - rect.Top + 1 >= 0;
}

bool ClipRectEmpty(const moxRect& rect) {
  return std::int64_t(rect.Right) <= rect.Left || std::int64_t(rect.Bottom) <= rect.Top;
}

void CutPicture(TBitmap& picture, const moxRect& rect, TBitmap& cut, const ReadContext& context) {
  const std::int64_t w = std::int64_t(rect.Right) - rect.Left;
  const std::int64_t h = std::int64_t(rect.Bottom) - rect.Top;
  if (w > INT32_MAX || h > INT32_MAX)
    throw EOutOfResources(
        Failure{FailureKind::NoMemory, "cut-out is too large", "切り出す画像が大きすぎます"});
  // The copy writes every pixel.
  cut.SetSizeForOverwrite(int(w), int(h), context);
  cut.Canvas().CopyMode = TCopyMode::cmSrcCopy;
  cut.Canvas().CopyRect(TRect(0, 0, int(w), int(h)), picture.Canvas(), rect);
}

ClipRun::ClipRun(const std::vector<std::string>& files) : FBase(CurrentFolder()) {
  for (const std::string& given : files) {
    const std::string source = AbsoluteName(given, FBase);
    AddSource(source, CanonicalName(source));
  }
}

ClipName ClipRun::Name(const std::string& given, const OutputFolder& folder) const {
  ClipName name;
  name.Source = AbsoluteName(given, FBase);
  name.Output = folder.Resolved(FBase).OutputFor(name.Source);
  name.SourceKey = CanonicalName(name.Source);
  name.OutputKey = CanonicalName(name.Output);
  return name;
}

void ClipRun::Add(const ClipName& name) { AddSource(name.Source, name.SourceKey); }

void ClipRun::AddSource(const std::string& source, const std::string& key) {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FNames.insert(key);
    if (!FAsked) {
      FUnasked.push_back(source);
      return;
    }
  }
  FileKey file;
  if (!FileKeyOf(source, file)) return;
  std::lock_guard<std::mutex> lock(FMutex);
  FFiles.insert(file);
}

bool ClipRun::ListedFile(const FileKey& key) const {
  std::lock_guard<std::mutex> lock(FMutex);
  if (!FAsked) {
    for (const std::string& source : FUnasked) {
      FileKey file;
      if (FileKeyOf(source, file)) FFiles.insert(file);
    }
    FUnasked.clear();
    FAsked = true;
  }
  return FFiles.count(key) != 0;
}

ClipOutcome ClipRun::Refusal(const ClipName& name, const std::optional<FileKey>& loadedKey) const {
  // One look at what is there: most outputs do not exist yet, and then no
  // file needs to be asked which it is.
  std::optional<FileKey> existing;
  const OutputCheck check = CheckOutput(name.Output, &existing);
  // A ".bmp" source written beside itself would be lost.
  if (name.OutputKey == name.SourceKey) return ClipOutcome::SameAsSource;
  if (existing) {
    // Which file the picture came from, when the reader did not say.
    std::optional<FileKey> source = loadedKey;
    FileKey asked;
    if (!source && FileKeyOf(name.Source, asked)) source = asked;
    if (source == existing) return ClipOutcome::SameAsSource;
  }
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FNames.count(name.OutputKey)) return ClipOutcome::ReplacesListed;
  }
  if (existing && ListedFile(*existing)) return ClipOutcome::ReplacesListed;
  // d1/p.gif and d2/p.bmp into one folder: the second would replace the
  // first's cut-out.
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (!FOutputs.insert(name.OutputKey).second) return ClipOutcome::SameOutput;
  }
  switch (check) {
    case OutputCheck::Writable: return ClipOutcome::OK;
    case OutputCheck::WriteProtected: return ClipOutcome::WriteProtected;
    case OutputCheck::NotRegularFile: return ClipOutcome::OutputNotRegularFile;
    case OutputCheck::LinkNotFollowed: return ClipOutcome::OutputLinkRefused;
  }
  return ClipOutcome::OK;
}

ClipResult ClipRun::ClipFile(PictureReader& reader, const ClipName& name, const moxRect& rect,
                             const ClipHooks& hooks) const {
  // A failure counts against the step it came from.
  ClipOutcome step = ClipOutcome::LoadFailed;
  try {
    // Only the cut-out of a picture loaded for it needs decoding.
    const bool loaded =
        hooks.Load ? hooks.Load(name.Source)
                   : reader.Load(name.Source, &rect, hooks.Context).End == moxLoadEnd::Loaded;
    const PictureLoad& load = reader.Last();
    if (!loaded)
      return load.Unanswered ? ClipResult(ClipOutcome::GVUnanswered)
                             : Failed(ClipOutcome::LoadFailed, load.Reason);
    // A 0 by n bitmap is nothing a writer could give a meaningful file for.
    if (ClipRectEmpty(rect)) return {ClipOutcome::EmptyRect};
    step = ClipOutcome::CutFailed;
    // What is written is taken now, before anything else runs: whatever
    // runs meanwhile may load another picture. Only with nothing run
    // between here and the write is a rectangle inside the picture written
    // straight from it.
    TBitmap& picture = reader.Picture();
    const moxPictureFormat format = PictureFormat(load.Picture, picture);
    const std::optional<FileKey> sourceKey = load.Key;
    // The bitmap may hold only the part of the picture the cut-out needs.
    const std::int32_t left = load.Picture.Left, top = load.Picture.Top;
    const moxRect area(rect.Left - left, rect.Top - top, rect.Right - left, rect.Bottom - top);
    const bool direct = !hooks.Pause && area.Left >= 0 && area.Top >= 0 &&
                        area.Right <= picture.Width() && area.Bottom <= picture.Height();
    TBitmap ownCut;
    TBitmap& cut = hooks.Cut ? *hooks.Cut : ownCut;
    if (!direct) CutPicture(picture, area, cut, hooks.Context);
    // Messages go through after the cut and again just before the checks.
    if (hooks.Pause) hooks.Pause();
    if (hooks.Pause) hooks.Pause();
    if (hooks.Cancelled && hooks.Cancelled()) return {ClipOutcome::Cancelled};
    const ClipOutcome refused = Refusal(name, sourceKey);
    if (refused != ClipOutcome::OK) return {refused};

    step = ClipOutcome::WriteFailed;
    const PixelRows pixels = direct ? PixelRows(picture, area) : PixelRows(cut);
    const Failure written = WriteCutOut(name.Output, pixels, format);
    return written.Ok() ? ClipResult() : Failed(step, written);
  } catch (const EFailure& e) {
    return Failed(step, e.Reason());
  } catch (...) {
    return {step};
  }
}

ClipResult ClipOneFile(PictureReader& reader, const std::string& name, const moxRect& rect,
                       const OutputFolder& folder, const ClipHooks& hooks) {
  return ClipRun().ClipFile(reader, name, rect, folder, hooks);
}
