// One folder's directory entries that match a pattern, handed out one call
// at a time. Patterns and names are UTF-8, so an entry of any name is found.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/win32/scoped.h"

class moxFindFile {
 public:
  explicit moxFindFile(const std::string& pattern);
  // No search is opened for none.
  explicit moxFindFile(const char* pattern);

  // Closes an open search first. True when the pattern matched something.
  bool Open(const char* pattern);
  bool IsOpen() const { return static_cast<bool>(Handle); }
  // True when FindData holds the next entry that passes Mask.
  bool FindNext();
  // The name of the entry in FindData, without its folder.
  std::string FileName() const;

  // An entry is handed out only when its attributes AND Mask is 0.
  std::uint16_t Mask = 0;
  WIN32_FIND_DATAW FindData = {};
  std::string Pattern;

 private:
  bool Passes() const { return (FindData.dwFileAttributes & Mask) == 0; }

  bool FPending = true;  // the first search's entry is not handed out yet
  ScopedFind Handle;
};
