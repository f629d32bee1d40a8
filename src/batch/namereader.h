// The names kivotra-batch reads from standard input: one a line, or each
// ended by NUL (as find -print0 and xargs -0 give them). A name longer than
// any the system opens is cut to its start and the rest of it skipped, so
// that no input, however long its lines, takes more than a name's memory.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

class NameReader {
 public:
  // Kept of a name too long, to say which one it was.
  static constexpr std::size_t kShownBytes = 200;

  NameReader(std::FILE* input, char separator, std::size_t longest);

  // The next name that is not empty, a carriage return before a newline
  // taken off. False at the end of the input. `tooLong` tells that the name
  // was longer than `longest` and that `name` holds only its start.
  bool Next(std::string& name, bool& tooLong);

 private:
  std::FILE* FInput;
  char FSeparator;
  std::size_t FLongest;
};

// The longest name the system opens, in bytes.
std::size_t LongestFileName();
