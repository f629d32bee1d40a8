#include "openedpicture.h"

#include <windows.h>

#include <string>

#include "platform/filename.h"

namespace {

struct Kept {
  std::string FileName;
  std::uint32_t Offset = 0;
  WIN32_FILE_ATTRIBUTE_DATA File = {};
  OpenPicture* Picture = nullptr;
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

void KeepOpened(const PictureInput& input, std::unique_ptr<OpenPicture> picture) {
  WIN32_FILE_ATTRIBUTE_DATA file;
  if (!input.FileName || !Stat(input.FileName, file)) return;
  Kept& kept = Slot();
  delete kept.Picture;
  kept.FileName = input.FileName;
  kept.Offset = input.Offset;
  kept.File = file;
  kept.Picture = picture.release();
}

std::unique_ptr<OpenPicture> TakeOpened(const PictureInput& input) {
  Kept& kept = Slot();
  if (!kept.Picture) return nullptr;
  std::unique_ptr<OpenPicture> picture(kept.Picture);
  kept.Picture = nullptr;
  WIN32_FILE_ATTRIBUTE_DATA file;
  if (!input.FileName || kept.FileName != input.FileName || kept.Offset != input.Offset ||
      !Stat(input.FileName, file) || !SameFile(file, kept.File))
    return nullptr;
  return picture;
}
