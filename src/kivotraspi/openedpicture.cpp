#include "openedpicture.h"

#include <windows.h>

#include <cstring>
#include <mutex>
#include <string>

namespace {

struct Kept {
  DWORD thread = 0;
  std::string fileName;
  std::uint32_t offset = 0;
  WIN32_FILE_ATTRIBUTE_DATA file = {};
  // Never freed at exit: by then the codecs' library may be gone.
  WicPicture* picture = nullptr;
};

std::mutex& Guard() {
  static std::mutex guard;
  return guard;
}
Kept& Slot() {
  static Kept* kept = new Kept;
  return *kept;
}

bool Stat(const char* fileName, WIN32_FILE_ATTRIBUTE_DATA& file) {
  return GetFileAttributesExA(fileName, GetFileExInfoStandard, &file) != 0;
}

bool SameFile(const WIN32_FILE_ATTRIBUTE_DATA& a, const WIN32_FILE_ATTRIBUTE_DATA& b) {
  return a.nFileSizeLow == b.nFileSizeLow && a.nFileSizeHigh == b.nFileSizeHigh &&
         CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

}  // namespace

void KeepOpened(const PictureInput& input, std::unique_ptr<WicPicture> picture) {
  WIN32_FILE_ATTRIBUTE_DATA file;
  if (!input.fileName || !Stat(input.fileName, file)) return;
  const std::lock_guard<std::mutex> lock(Guard());
  Kept& kept = Slot();
  // COM objects are released on the thread that made them, or not at all.
  if (kept.picture && kept.thread != GetCurrentThreadId()) return;
  delete kept.picture;
  kept.thread = GetCurrentThreadId();
  kept.fileName = input.fileName;
  kept.offset = input.offset;
  kept.file = file;
  kept.picture = picture.release();
}

std::unique_ptr<WicPicture> TakeOpened(const PictureInput& input) {
  const std::lock_guard<std::mutex> lock(Guard());
  Kept& kept = Slot();
  if (!kept.picture || kept.thread != GetCurrentThreadId()) return nullptr;
  std::unique_ptr<WicPicture> picture(kept.picture);
  kept.picture = nullptr;
  WIN32_FILE_ATTRIBUTE_DATA file;
  if (!input.fileName || kept.fileName != input.fileName || kept.offset != input.offset ||
      !Stat(input.fileName, file) || !SameFile(file, kept.file))
    return nullptr;
  return picture;
}
