// How a run names and writes its cut-outs: the name pattern, the file
// format, what becomes of a cut-out already there, whose date it takes.
#pragma once
#include <cstddef>
#include <string>

#include "outputfolder.h"

enum class CutOutFormat { Bmp, Png };

struct CutOutStyle {
  std::string Pattern = "{name}";  // the output's base name
  CutOutFormat Format = CutOutFormat::Bmp;
  bool SkipExisting = false;   // an output already there is kept, not written
  bool KeepDates = false;      // each output takes its source's modification time
  std::string RectName = "1";  // what {rect} stands for
  std::size_t ListSize = 0;    // {n} is zero-padded to this number's digits
};

// Where a file stands in its run: its number in the list (from 1), and for
// a file found by walking a folder, the folder it is in below that one
// ("a/b", empty at the top), kept under the output folder.
struct ClipListing {
  std::size_t Number = 0;
  std::string Subfolder;
};

// Empty when `pattern` may name outputs; else why not. It may hold {name}
// (the source's name without its extension), {rect} and {n}, and no folder
// separator.
std::string NamePatternError(const std::string& pattern);
// The pattern uses {n}: every name needs the whole list's size.
bool PatternNumbers(const std::string& pattern);

const char* CutOutExtension(CutOutFormat format);

// The output file's name for `source`: beside it, or in the folder (and the
// listing's subfolder of it), named by the pattern with the format's
// extension.
std::string CutOutName(const std::string& source, const OutputFolder& folder,
                       const CutOutStyle& style, const ClipListing& listing = {});
