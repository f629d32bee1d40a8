#include "outputfolder.h"

#include "platform/filename.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>

#include <sys/stat.h>
#endif

#ifdef _WIN32
FolderState ExamineFolder(const std::string& name) {
  const DWORD attributes = GetFileAttributesW(WideFileName(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return GetLastError() == ERROR_FILENAME_EXCED_RANGE ? FolderState::TooLong
                                                        : FolderState::Missing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FolderState::Folder : FolderState::NotAFolder;
}

bool CreateFolder(const std::string& name) {
  return CreateDirectoryW(WideFileName(name).c_str(), nullptr) != 0;
}
#else
FolderState ExamineFolder(const std::string& name) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) {
    if (errno == ENAMETOOLONG) return FolderState::TooLong;
    // "file/" names no folder but the file is there all the same.
    const std::string bare = name.substr(0, name.find_last_not_of('/') + 1);
    return !bare.empty() && bare != name && stat(bare.c_str(), &st) == 0 ? FolderState::NotAFolder
                                                                         : FolderState::Missing;
  }
  return S_ISDIR(st.st_mode) ? FolderState::Folder : FolderState::NotAFolder;
}

bool CreateFolder(const std::string& name) { return mkdir(name.c_str(), 0777) == 0; }
#endif
