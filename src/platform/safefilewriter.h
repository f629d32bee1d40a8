// Writes a file under a temporary name beside its target and moves it into
// the target's place only once all of it is written: a failed write leaves
// an earlier file of that name as it was and no partial file behind. A
// writer holds its temporary file open (on Linux locked) while it lives; the
// first write into a folder removes the temporary files there that no one
// holds, which a program of ours left when it was killed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "failure.h"
#include "outputentry.h"
#include "pathname.h"

// What a write to a name would meet. The writer refuses all but Writable.
// `existing` is told which file is there, when a regular file is.
OutputCheck CheckOutput(const std::string& fileName, std::optional<FileKey>* existing = nullptr);

// A file's last change as the system counts it: nanoseconds since 1970 on
// Linux, 100-nanosecond ticks since 1601 on Windows.
struct FileTime {
  std::int64_t Ticks = 0;
};

// False when the file is not there or the system would not tell.
bool ModificationTimeOf(const std::string& fileName, FileTime& time);

// Removes every temporary file still being written, and lets no writer make
// a new one: for a program about to end at once.
void RemoveTemporaryFiles();

class TSafeFileWriter {
 public:
  // Names are UTF-8. IsOpen() tells whether the temporary file could be
  // made. On Linux a link that CheckOutput lets through is written through:
  // its target is replaced and the link stays; on Windows the link itself
  // is replaced. `isNew`: the caller knows that nothing of that name is
  // there (it listed the folder), so it is not looked for again; under Wine
  // each look for a name that is not there reads the whole folder.
  explicit TSafeFileWriter(const std::string& fileName, bool isNew = false);
  ~TSafeFileWriter();  // without Commit the temporary file is removed
  TSafeFileWriter(const TSafeFileWriter&) = delete;
  TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

  bool IsOpen() const { return FFile != nullptr; }
  bool Write(const void* data, std::size_t size);
  // The file is given this modification time before it takes its name, so
  // it never shows under its name with another.
  void SetModificationTime(const FileTime& time) { FModified = time; }
  // Closes the file and replaces the target with it, keeping the replaced
  // file's permissions. False when any write, the close or the replacement
  // failed; the target is then untouched.
  bool Commit();
  // Why a write, the close or the replacement failed, in the system's
  // words and language where it gave them.
  Failure Reason() const;

 private:
  // A temporary file's folder (Linux) and name.
  std::pair<int, std::string> Entry(const std::string& name) const;
  bool OpenNamed();
  bool MoveIntoPlace();
  bool StampModificationTime();
#ifndef _WIN32
  bool KeepPermissions();
#endif
  void Discard();
  void NoteFailure();

#ifdef _WIN32
  std::string FTarget;  // the file finally written
  bool FNew = false;    // nothing was there: none is replaced
#else
  ScopedFolder FFolder;  // where the file and its temporary are, links followed
  std::string FTarget;   // its name there
#endif
  std::string FTemporary;  // empty while the file has no name (Linux O_TMPFILE)
  bool FReplacing = false;
  std::optional<FileTime> FModified;
  unsigned FMode = 0;  // the replaced file's permissions
  unsigned FOwner = 0, FGroup = 0;
  static constexpr std::size_t kBufferSize = 1 << 18;
  std::unique_ptr<char[]> FBuffer;  // outlives FFile: declared first, destroyed last
  std::FILE* FFile = nullptr;
  bool FFailed = false;
  unsigned FError = 0;  // GetLastError's or errno's first code, 0 for none
};
