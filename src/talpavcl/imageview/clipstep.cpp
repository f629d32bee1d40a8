#include "clipstep.h"

#include <cstdint>

#include "bmpwriter.h"
#include "moximage.h"
#include "pathname.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/safefilewriter.h"
#include "support/textpath.h"

namespace {
#ifdef _WIN32
constexpr char kFolderSeparator = '\\';
#else
constexpr char kFolderSeparator = '/';
#endif
}  // namespace

std::string ClipOutputName(const std::string& source, const std::string& folder) {
  std::string result =
      folder.empty() ? source : folder + kFolderSeparator + source.substr(FileNameOffset(source));
  const std::size_t nameStart = FileNameOffset(result);
  const std::size_t dot = result.rfind('.');
  if (dot != std::string::npos && dot >= nameStart) result.erase(dot);
  return result + ".bmp";
}

void CutPicture(TBitmap& picture, const moxRect& rect, TBitmap& cut) {
  const std::int64_t w = std::int64_t(rect.Right) - rect.Left;
  const std::int64_t h = std::int64_t(rect.Bottom) - rect.Top;
  if (w > INT32_MAX || h > INT32_MAX) throw EOutOfResources("cut-out too large");
  cut.SetSize(int(w), int(h));
  cut.Canvas().CopyMode = SRCCOPY;
  cut.Canvas().CopyRect(TRect(0, 0, int(w), int(h)), picture.Canvas(), rect);
}

ListedSources::ListedSources(const std::vector<std::string>& names) {
  for (const std::string& name : names) Add(name);
}

void ListedSources::Add(const std::string& name) {
  FileKey key;
  const bool exists = FileKeyOf(name, key);
  std::lock_guard<std::mutex> lock(mutex_);
  folded_.insert(FoldNameCase(name));
  if (exists) files_.insert(key);
}

bool ListedSources::Contains(const std::string& name) const {
  FileKey key;
  const bool exists = FileKeyOf(name, key);
  std::lock_guard<std::mutex> lock(mutex_);
  return folded_.count(FoldNameCase(name)) || (exists && files_.count(key) != 0);
}

ClipOutcome ClipOneFile(moxImage& image, const std::string& name, const moxRect& rect,
                        const std::string& folder, const ClipHooks& hooks) {
  // An exception counts against the step it came from.
  ClipOutcome failure = ClipOutcome::LoadFailed;
  try {
    const bool loaded = hooks.Load ? hooks.Load(name) : image.LoadFile(name);
    if (!loaded) return ClipOutcome::LoadFailed;
    if (hooks.Pause) hooks.Pause();

    // A 0 by n bitmap is nothing a writer could give a meaningful file for.
    if (std::int64_t(rect.Right) <= rect.Left || std::int64_t(rect.Bottom) <= rect.Top)
      return ClipOutcome::EmptyRect;
    failure = ClipOutcome::CutFailed;
    TBitmap cut;
    CutPicture(image.Picture(), rect, cut);

    const std::string output = ClipOutputName(name, folder);
    if (hooks.Pause) hooks.Pause();
    if (hooks.Cancelled && hooks.Cancelled()) return ClipOutcome::Cancelled;
    // A ".bmp" source written beside itself would be lost.
    if (NamesSameFile(output, name)) return ClipOutcome::SameAsSource;
    if (hooks.Sources && hooks.Sources->Contains(output)) return ClipOutcome::ReplacesListed;

    if (IsWriteProtected(output)) return ClipOutcome::WriteProtected;
    failure = ClipOutcome::WriteFailed;
    return SaveBitmapFile(output, cut, image.BitCount, image.GetColorTable()) ? ClipOutcome::OK
                                                                              : ClipOutcome::WriteFailed;
  } catch (...) {
    return failure;
  }
}
