#include "clipstep.h"

#include <cstdint>

#include "outputfolder.h"
#include "pathname.h"
#include "platform/bitmap.h"
#include "platform/bitmapfile/bmpwriter.h"
#include "platform/exceptions.h"
#include "platform/filename.h"
#include "platform/safefilewriter.h"
#include "talpavcl/readers/picturereader.h"

namespace {
#ifdef _WIN32
constexpr char kFolderSeparator = '\\';
#else
constexpr char kFolderSeparator = '/';
#endif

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

FolderReadiness PrepareOutputFolder(const std::string& folder,
                                    const std::function<bool()>& mayCreate) {
  if (folder.empty()) return FolderReadiness::Ready;
  switch (ExamineFolder(folder)) {
    case FolderState::Folder: return FolderReadiness::Ready;
    case FolderState::NotAFolder: return FolderReadiness::NotAFolder;
    case FolderState::TooLong: return FolderReadiness::TooLong;
    case FolderState::Missing: break;
  }
  if (!mayCreate()) return FolderReadiness::Declined;
  return CreateFolder(folder) ? FolderReadiness::Ready : FolderReadiness::CannotCreate;
}

std::string ClipOutputName(const std::string& source, const std::string& folder) {
  std::string result =
      folder.empty() ? source : folder + kFolderSeparator + source.substr(FileNameStart(source));
  const std::size_t nameStart = FileNameStart(result);
  const std::size_t dot = result.rfind('.');
  if (dot != std::string::npos && dot >= nameStart) result.erase(dot);
  return result + ".bmp";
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
  for (const std::string& name : files) Add(name);
}

void ClipRun::Add(const std::string& given) {
  const std::string name = Resolve(given);
  FileKey key;
  const bool exists = FileKeyOf(name, key);
  std::lock_guard<std::mutex> lock(FMutex);
  FNames.insert(NameKey(name));
  if (exists) FFiles.insert(key);
}

// By name, or as the same existing file.
bool ClipRun::Listed(const std::string& name) const {
  FileKey key;
  const bool exists = FileKeyOf(name, key);
  std::lock_guard<std::mutex> lock(FMutex);
  return FNames.count(NameKey(name)) || (exists && FFiles.count(key) != 0);
}

ClipOutcome ClipRun::Refusal(const std::string& source, const std::optional<FileKey>& sourceKey,
                             const std::string& output) const {
  // A ".bmp" source written beside itself would be lost.
  if (sourceKey ? NamesSameFile(output, source, *sourceKey) : NamesSameFile(output, source))
    return ClipOutcome::SameAsSource;
  if (Listed(output)) return ClipOutcome::ReplacesListed;
  // d1/p.gif and d2/p.bmp into one folder: the second would replace the
  // first's cut-out.
  const std::string key = CanonicalName(output);
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (!FOutputs.insert(key).second) return ClipOutcome::SameOutput;
  }
  switch (CheckOutput(output)) {
    case OutputCheck::Writable: return ClipOutcome::OK;
    case OutputCheck::WriteProtected: return ClipOutcome::WriteProtected;
    case OutputCheck::NotRegularFile: return ClipOutcome::OutputNotRegularFile;
    case OutputCheck::LinkNotFollowed: return ClipOutcome::OutputLinkRefused;
  }
  return ClipOutcome::OK;
}

ClipResult ClipRun::ClipFile(PictureReader& reader, const std::string& given, const moxRect& rect,
                             const std::string& givenFolder, const ClipHooks& hooks) const {
  const std::string name = Resolve(given), folder = Resolve(givenFolder);
  // A failure counts against the step it came from.
  ClipOutcome step = ClipOutcome::LoadFailed;
  try {
    // Only the cut-out of a picture loaded for it needs decoding.
    const bool loaded = hooks.Load
                            ? hooks.Load(name)
                            : reader.Load(name, &rect, hooks.Context).End == moxLoadEnd::Loaded;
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
    if (hooks.Pause) hooks.Pause();

    const std::string output = ClipOutputName(name, folder);
    if (hooks.Pause) hooks.Pause();
    if (hooks.Cancelled && hooks.Cancelled()) return {ClipOutcome::Cancelled};
    const ClipOutcome refused = Refusal(name, sourceKey, output);
    if (refused != ClipOutcome::OK) return {refused};

    step = ClipOutcome::WriteFailed;
    const PixelRows pixels = direct ? PixelRows(picture, area) : PixelRows(cut);
    const Failure written = WriteCutOut(output, pixels, format);
    return written.Ok() ? ClipResult() : Failed(step, written);
  } catch (const EFailure& e) {
    return Failed(step, e.Reason());
  } catch (...) {
    return {step};
  }
}

ClipResult ClipOneFile(PictureReader& reader, const std::string& name, const moxRect& rect,
                       const std::string& folder, const ClipHooks& hooks) {
  return ClipRun().ClipFile(reader, name, rect, folder, hooks);
}
