#include "clipstep.h"

#include <cstdint>

#include "moximage.h"
#include "outputfolder.h"
#include "pathname.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/filename.h"
#include "platform/memorybudget.h"
#include "platform/safefilewriter.h"

namespace {
#ifdef _WIN32
constexpr char kFolderSeparator = '\\';
#else
constexpr char kFolderSeparator = '/';
#endif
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

void CutPicture(TBitmap& picture, const moxRect& rect, TBitmap& cut) {
  const std::int64_t w = std::int64_t(rect.Right) - rect.Left;
  const std::int64_t h = std::int64_t(rect.Bottom) - rect.Top;
  if (w > INT32_MAX || h > INT32_MAX) throw EOutOfResources("cut-out too large");
  // The copy writes every pixel.
  cut.SetSizeForOverwrite(int(w), int(h));
  cut.Canvas().CopyMode = TCopyMode::cmSrcCopy;
  cut.Canvas().CopyRect(TRect(0, 0, int(w), int(h)), picture.Canvas(), rect);
}

ClipRun::ClipRun(const std::vector<std::string>& files) : base_(CurrentFolder()) {
  for (const std::string& name : files) Add(name);
}

void ClipRun::Add(const std::string& given) {
  const std::string name = Resolve(given);
  FileKey key;
  const bool exists = FileKeyOf(name, key);
  std::lock_guard<std::mutex> lock(mutex_);
  names_.insert(NameKey(name));
  if (exists) files_.insert(key);
}

// By name, or as the same existing file.
bool ClipRun::Listed(const std::string& name) const {
  FileKey key;
  const bool exists = FileKeyOf(name, key);
  std::lock_guard<std::mutex> lock(mutex_);
  return names_.count(NameKey(name)) || (exists && files_.count(key) != 0);
}

ClipOutcome ClipRun::Refusal(const std::string& source, const std::string& output) const {
  // A ".bmp" source written beside itself would be lost.
  if (NamesSameFile(output, source)) return ClipOutcome::SameAsSource;
  if (Listed(output)) return ClipOutcome::ReplacesListed;
  // d1/p.gif and d2/p.bmp into one folder: the second would replace the
  // first's cut-out.
  const std::string key = CanonicalName(output);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!outputs_.insert(key).second) return ClipOutcome::SameOutput;
  }
  switch (CheckOutput(output)) {
    case OutputCheck::Writable: return ClipOutcome::OK;
    case OutputCheck::WriteProtected: return ClipOutcome::WriteProtected;
    case OutputCheck::NotRegularFile: return ClipOutcome::OutputNotRegularFile;
    case OutputCheck::LinkNotFollowed: return ClipOutcome::OutputLinkRefused;
  }
  return ClipOutcome::OK;
}

// A load or cut refused for needing more than the whole memory budget is
// OverBudget, whichever reader asked.
ClipOutcome ClipRun::ClipFile(moxImage& image, const std::string& given, const moxRect& rect,
                              const std::string& givenFolder, const ClipHooks& hooks) const {
  TMemoryAccount& account = ThreadMemoryAccount();
  account.Refused = 0;
  const ClipOutcome outcome = ClipSteps(image, given, rect, givenFolder, hooks);
  const bool refused =
      account.Refused && (outcome == ClipOutcome::LoadFailed || outcome == ClipOutcome::CutFailed);
  return refused ? ClipOutcome::OverBudget : outcome;
}

ClipOutcome ClipRun::ClipSteps(moxImage& image, const std::string& given, const moxRect& rect,
                               const std::string& givenFolder, const ClipHooks& hooks) const {
  const std::string name = Resolve(given), folder = Resolve(givenFolder);
  // An exception counts against the step it came from.
  ClipOutcome failure = ClipOutcome::LoadFailed;
  try {
    // A pipe or device would hang the run on its first read.
    if (IsNonRegularFile(name)) return ClipOutcome::NotRegularFile;
    const bool loaded = hooks.Load ? hooks.Load(name) : image.LoadFile(name);
    if (!loaded) {
      if (image.LoadFailure()) return ClipOutcome::SourceFailed;
      return image.LastLoadUnanswered() ? ClipOutcome::GVUnanswered : ClipOutcome::LoadFailed;
    }
    if (hooks.Pause) hooks.Pause();

    // A 0 by n bitmap is nothing a writer could give a meaningful file for.
    if (ClipRectEmpty(rect)) return ClipOutcome::EmptyRect;
    failure = ClipOutcome::CutFailed;
    // With nothing run between here and the write, a rectangle inside the
    // picture is written straight from it; otherwise the cut is taken now,
    // as whatever runs meanwhile may load another picture.
    TBitmap& picture = image.Picture();
    const bool direct = !hooks.Pause && rect.Left >= 0 && rect.Top >= 0 &&
                        rect.Right <= picture.Width() && rect.Bottom <= picture.Height();
    TBitmap ownCut;
    TBitmap& cut = hooks.Cut ? *hooks.Cut : ownCut;
    if (!direct) CutPicture(picture, rect, cut);

    const std::string output = ClipOutputName(name, folder);
    if (hooks.Pause) hooks.Pause();
    if (hooks.Cancelled && hooks.Cancelled()) return ClipOutcome::Cancelled;
    const ClipOutcome refused = Refusal(name, output);
    if (refused != ClipOutcome::OK) return refused;

    failure = ClipOutcome::WriteFailed;
    const PixelRows pixels = direct ? PixelRows(picture, rect) : PixelRows(cut);
    return image.SaveBitmap(output, pixels) ? ClipOutcome::OK : ClipOutcome::WriteFailed;
  } catch (...) {
    return failure;
  }
}

ClipOutcome ClipOneFile(moxImage& image, const std::string& name, const moxRect& rect,
                        const std::string& folder, const ClipHooks& hooks) {
  return ClipRun().ClipFile(image, name, rect, folder, hooks);
}
