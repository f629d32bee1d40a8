// Small helpers on zero-terminated 8-bit texts in the system's ANSI code
// page. They work in place: positions point into the caller's text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The byte starts a double-byte character of the ANSI code page (never on
// systems without one), so the byte after it is not a character of its own.
bool IsLeadByte(char c);

// First position from p that is neither a space nor a tab.
const char* SkipBlanks(const char* p);

// An optionally signed decimal number at p, blanks before it and after its
// sign allowed; p is left on the first byte after the digits. 0 when no
// digit follows; an overflow wraps around.
std::int32_t ReadDecimal(const char*& p);

// Where the file-name part of a path starts: just past its last folder
// separator ("\" or "/" on Windows, "/" elsewhere), else, on Windows, past
// the last ":", else the path itself.
const char* FileNamePart(const char* path);
char* FileNamePart(char* path);
inline std::size_t FileNameOffset(const std::string& path) {
  return std::size_t(FileNamePart(path.c_str()) - path.c_str());
}

// Appends name to the folder text in folder, with one separator between
// them where needed; returns where the name now starts. folder must have
// room for a separator, name and its terminator.
char* JoinPath(char* folder, const char* name);
