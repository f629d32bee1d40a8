#include "openedpicture.h"

#include <windows.h>

#include <string>

#include "platform/filename.h"

namespace {

struct Kept {
  std::string fileName;
  std::uint32_t offset = 0;
  WIN32_FILE_ATTRIBUTE_DATA file = {};
  WicPicture* picture = nullptr;
};

// One for each thread, as COM objects belong to the thread that made them.
// Never freed, not even at exit: by then the codecs' library may be gone.
Kept& Slot() {
  thread_local Kept* kept = new Kept;
  return *kept;
}

// fileName is as the host handed it, in the ANSI code page.
bool Stat(const char* fileName, WIN32_FILE_ATTRIBUTE_DATA& file) {
  return GetFileAttributesExW(Utf8ToWide(FileNameFromAnsi(fileName)).c_str(), GetFileExInfoStandard,
                              &file) != 0;
}

bool SameFile(const WIN32_FILE_ATTRIBUTE_DATA& a, const WIN32_FILE_ATTRIBUTE_DATA& b) {
  return a.nFileSizeLow == b.nFileSizeLow && a.nFileSizeHigh == b.nFileSizeHigh &&
         CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

}  // namespace

void KeepOpened(const PictureInput& input, std::unique_ptr<WicPicture> picture) {
  WIN32_FILE_ATTRIBUTE_DATA file;
  if (!input.fileName || !Stat(input.fileName, file)) return;
  Kept& kept = Slot();
  delete kept.picture;
  kept.fileName = input.fileName;
  kept.offset = input.offset;
  kept.file = file;
  kept.picture = picture.release();
}

std::unique_ptr<WicPicture> TakeOpened(const PictureInput& input) {
  Kept& kept = Slot();
  if (!kept.picture) return nullptr;
  std::unique_ptr<WicPicture> picture(kept.picture);
  kept.picture = nullptr;
  WIN32_FILE_ATTRIBUTE_DATA file;
  if (!input.fileName || kept.fileName != input.fileName || kept.offset != input.offset ||
      !Stat(input.fileName, file) || !SameFile(file, kept.file))
    return nullptr;
  return picture;
}
