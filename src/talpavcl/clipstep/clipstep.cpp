#include "clipstep.h"

#include <cstdint>

#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpformat.h"
#include "platform/bitmapfile/bmpwriter.h"
#include "platform/bitmapfile/pngwriter.h"
#include "platform/exceptions.h"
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
    ClipName name;
    name.Source = AbsoluteName(given, FBase);
    name.SourceKey = CanonicalName(name.Source);
    Add(name);
  }
}

ClipName ClipRun::Name(const std::string& given, const OutputFolder& folder,
                       const ClipListing& listing) const {
  ClipName name;
  name.Source = AbsoluteName(given, FBase);
  name.Folder = folder.Resolved(FBase);
  name.Listing = listing;
  name.Output = CutOutName(name.Source, name.Folder, FStyle, listing);
  name.OutputAsGiven = CutOutName(given, folder, FStyle, listing);
  name.SourceKey = CanonicalName(name.Source);
  name.OutputKey = CanonicalName(name.Output);
  return name;
}

void ClipRun::Add(const ClipName& name) {
  std::lock_guard<std::mutex> lock(FMutex);
  FNames.insert(name.SourceKey);
  FUnkeyed.push_back(name.Source);
}

// The listed files are looked at only once an output meets a file that is
// there: a run of new outputs never opens them, which on a long list took
// seconds before the first file.
bool ClipRun::ListedFile(const FileKey& key) const {
  std::lock_guard<std::mutex> lock(FMutex);
  for (const std::string& listed : FUnkeyed)
    if (FileKey k; FileKeyOf(listed, k)) FFiles.insert(k);
  FUnkeyed.clear();
  return FFiles.count(key) != 0;
}

bool ClipRun::SameAsSource(const ClipName& name, const std::optional<FileKey>& loadedKey,
                           const std::optional<FileKey>& existing) {
  if (name.OutputKey == name.SourceKey) return true;
  if (!existing) return false;
  // Which file the picture came from, when the reader did not say.
  std::optional<FileKey> source = loadedKey;
  FileKey asked;
  if (!source && FileKeyOf(name.Source, asked)) source = asked;
  return source == existing;
}

ClipOutcome ClipRun::Refusal(const ClipName& name, const std::optional<FileKey>& loadedKey,
                             bool isNew) const {
  // One look at what is there, unless the folder's listing says nothing
  // is: then no file needs to be asked which it is.
  std::optional<FileKey> existing;
  const OutputCheck check = isNew ? OutputCheck::Writable : CheckOutput(name.Output, &existing);
  // A ".bmp" source written beside itself would be lost.
  if (SameAsSource(name, loadedKey, existing)) return ClipOutcome::SameAsSource;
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

ClipResult ClipRun::ClipFile(PictureReader& reader, const ClipName& name, const moxRect& rect,
                             const ClipHooks& hooks) const {
  const std::string& output = name.Output;
  ClipResult result;
  // Told as the names were given.
  result.Output = name.OutputAsGiven;
  auto ended = [&result](ClipResult outcome) {
    outcome.Output = std::move(result.Output);
    return outcome;
  };
  // A cut-out there is whole (every write is atomic): it is kept unread,
  // unless a rule would have refused to write it.
  if (FStyle.SkipExisting) {
    // Looked at itself: what the run knows of the folder may be older.
    const ClipOutcome refused = Refusal(name, std::nullopt, false);
    FileKey there;
    if ((refused == ClipOutcome::OK || refused == ClipOutcome::WriteProtected) &&
        FileKeyOf(output, there)) {
      result.Kept = true;
      return result;
    }
    if (refused != ClipOutcome::OK) return ended({refused});
  }
  // A failure counts against the step it came from.
  ClipOutcome step = ClipOutcome::LoadFailed;
  try {
    // Only the cut-out of a picture loaded for it needs decoding.
    const bool loaded =
        hooks.Load ? hooks.Load(name.Source)
                   : reader.Load(name.Source, &rect, hooks.Context).End == moxLoadEnd::Loaded;
    const PictureLoad& load = reader.Last();
    if (!loaded)
      return ended(load.Unanswered ? ClipResult(ClipOutcome::GVUnanswered)
                                   : Failed(ClipOutcome::LoadFailed, load.Reason));
    // A 0 by n bitmap is nothing a writer could give a meaningful file for.
    if (ClipRectEmpty(rect)) return ended({ClipOutcome::EmptyRect});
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
    if (hooks.Cancelled && hooks.Cancelled()) return ended({ClipOutcome::Cancelled});
    const bool isNew = NewOutput(output);
    // Skipping, the rules were asked before the load, and the name claimed.
    if (!FStyle.SkipExisting) {
      const ClipOutcome refused = Refusal(name, sourceKey, isNew);
      if (refused != ClipOutcome::OK) return ended({refused});
    } else if (FileKey there; SameAsSource(
                   name, sourceKey,
                   FileKeyOf(output, there) ? std::optional<FileKey>(there) : std::nullopt)) {
      return ended({ClipOutcome::SameAsSource});
    }

    step = ClipOutcome::WriteFailed;
    if (!name.Folder.Beside() && !MakeSubfolders(name.Folder.Folder(), name.Listing.Subfolder))
      return ended(Failed(step, WriteFailure("")));
    FileTime sourceTime;
    const bool dated = FStyle.KeepDates && ModificationTimeOf(name.Source, sourceTime);
    const PixelRows pixels = direct ? PixelRows(picture, area) : PixelRows(cut);
    const Failure written =
        WriteCutOut(output, pixels, format, FStyle.Format, isNew, dated ? &sourceTime : nullptr);
    if (!written.Ok()) return ended(Failed(step, written));
    result.Width = pixels.Width;
    result.Height = pixels.Height;
    result.Depth = FStyle.Format == CutOutFormat::Png ? PngWrittenDepth(format.BitCount)
                                                      : WrittenDepth(format.BitCount);
    return result;
  } catch (const EFailure& e) {
    return ended(Failed(step, e.Reason()));
  } catch (...) {
    return ended({step});
  }
}

ClipResult ClipOneFile(PictureReader& reader, const std::string& name, const moxRect& rect,
                       const OutputFolder& folder, const ClipHooks& hooks) {
  return ClipRun().ClipFile(reader, name, rect, folder, hooks);
}
