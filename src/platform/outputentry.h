// What a write to a name meets, and on Linux the folder entry it lands on.
// There a link at the name is followed as the system follows links where
// it protects them (fs.protected_symlinks), never when it dangles; each
// step is taken from an open folder, so no name is looked up twice.
#pragma once
#include <string>
#include <utility>

#include "pathname.h"

// What a write to a name would meet. The writer refuses all but Writable.
enum class OutputCheck {
  Writable,  // nothing there yet, or a file the user may replace
  // An existing file the user may not write (or, for an administrator whom
  // permissions do not stop, one that carries no write permission at all).
  WriteProtected,
  NotRegularFile,  // a folder, device, pipe or socket: left as it is
  // Linux: a link that dangles, or that the system would not follow (one
  // another user planted in a sticky folder anyone may write to).
  LinkNotFollowed,
};

#ifndef _WIN32
class ScopedFolder {
 public:
  ScopedFolder() = default;
  explicit ScopedFolder(int fd) : FFd(fd) {}
  ScopedFolder(ScopedFolder&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
  ScopedFolder& operator=(ScopedFolder&& other) noexcept;
  ~ScopedFolder();
  int get() const { return FFd; }
  explicit operator bool() const { return FFd >= 0; }

 private:
  int FFd = -1;
};

struct OutputEntry {
  ScopedFolder Folder;  // opened for lookups only; none when the folder cannot be opened
  std::string Name;     // the entry in it
  bool Exists = false;  // a regular file is there
  FileKey Key;          // which file, when one is there
  unsigned Mode = 0, Owner = 0, Group = 0;  // its permissions and owners
};

// What writing `fileName` would meet, and where it lands when Writable.
OutputCheck FindOutputEntry(const std::string& fileName, OutputEntry& entry);
#endif
