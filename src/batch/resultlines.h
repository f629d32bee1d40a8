// The result lines on standard output: one file, one line.
#pragma once
#include <string>

// The name with C escapes for what would break a line into more lines or
// fields: \t, \n, \r, \xHH for other control characters and, where "\" is
// no folder separator, \\ for a backslash.
std::string EscapeName(const std::string& name);

// Writes to standard output. After the first failure nothing more is
// written; Error() then says what it was (errno), 0 while all went out.
class ResultLines {
 public:
  bool Print(const std::string& line);
  int Error() const { return error_; }

 private:
  int error_ = 0;
};
