// The result lines on standard output: one file, one line.
#pragma once
#include <cstdio>
#include <string>

struct BatchFileResult;
struct ClipCut;

// The text with C escapes for what would break a line into more lines or
// fields or what a terminal would act on: \t, \n, \r, \xHH for each byte
// of the other C0 and C1 controls and for each byte that is no part of a
// UTF-8 character, and \\ for a backslash when `backslash` says so.
std::string EscapeText(const std::string& text, bool backslash);
// A file name escaped: a backslash too where it is no folder separator.
std::string EscapeName(const std::string& name);

// "OK", a tab and the file (and a tab and "kept" for an output left as it
// was), or "NG", a tab, the file, a tab and the reason; with its newline.
// A cut-out with a label (several rectangles, or a named one) has the
// label after the file and a tab.
std::string TabLine(const BatchFileResult& result, const ClipCut& cut);
// One JSON object and a newline: "file", "result" ("OK" or "NG"), "output"
// once named, "reason" for NG, "width", "height" and "depth" (bits a pixel)
// for a cut-out written, "kept" for one left as it was, "rect" for a
// cut-out with a label. A byte that is no
// part of a UTF-8 character is the code point U+DC00 + the byte, so a name
// comes back exactly as it was; C0 and C1 controls are \uXXXX escapes.
std::string JsonLine(const BatchFileResult& result, const ClipCut& cut);

// Writes UTF-8 text to the stream and flushes it. On Windows a console
// gets it through the wide call, so any name shows whole; a file or a pipe
// gets the UTF-8 bytes. False (errno set) when it could not be written.
bool WriteText(std::FILE* stream, const std::string& text);

// Writes to standard output with WriteText. After the first failure nothing more is
// written; Error() then says what it was (errno), 0 while all went out.
class ResultLines {
 public:
  bool Print(const std::string& line);
  int Error() const { return FError; }

 private:
  int FError = 0;
};
