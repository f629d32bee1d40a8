/*
 * Walks a Windows directory search: Open starts it, and FindNext then steps through the entries
 * that pass Mask.
 */
#include "moxfindfile.h"

#include "platform/filename.h"

moxFindFile::moxFindFile(const std::string& pattern) { Open(pattern.c_str()); }

moxFindFile::moxFindFile(const char* pattern) { Open(pattern); }

bool moxFindFile::Open(const char* pattern) {
  Pattern = pattern ? pattern : "";
  Handle.reset();
  FPending = true;
  if (pattern) Handle.reset(FindFirstFileW(Utf8ToWide(Pattern).c_str(), &FindData));
  return IsOpen();
}

bool moxFindFile::FindNext() {
  if (!IsOpen()) return false;
  // FindFirstFileW already fetched an entry, which must be tested before FindNextFileW overwrites
  // it.
  if (FPending) {
    FPending = false;
    if (Passes()) return true;
  }
  while (FindNextFileW(Handle.get(), &FindData)) {
    if (Passes()) return true;
  }
  return false;
}

std::string moxFindFile::FileName() const { return WideToUtf8(FindData.cFileName); }
