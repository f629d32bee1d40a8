// The command line of kivotra-batch.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "talpavcl/imageview/moxrect.h"

struct BatchOptions {
  moxRect Rect{0, 0, 640, 480};  // Right and Bottom exclusive
  std::string Folder;
  unsigned Jobs = 0;         // 0: one per core
  std::uint64_t Memory = 0;  // bytes; 0: the default budget
  bool MakeFolder = false;
  bool NullSeparated = false;  // names on standard input end in NUL, not newline
  // The outside readers (Windows only): the plug-ins of the system folder
  // and of PluginFolder, and GV found through the registry or at GVProgram.
  bool Plugins = true;
  std::string PluginFolder;
  bool GV = true;
  std::string GVProgram;
  bool Help = false;
  bool Version = false;
  std::vector<std::string> Files;  // "-" stands for the names on standard input
};

// Fills `options` from argv[1..]; false with a message in `error` when the
// command line is wrong.
bool ParseBatchOptions(int argc, char** argv, BatchOptions& options, std::string& error);

// A size with an optional unit K, M or G (powers of 1024); a plain number
// is in mebibytes.
bool ParseMemorySize(const std::string& text, std::uint64_t& bytes);

// The window's rectangle fields: left, top, right, bottom with right and
// bottom inclusive, each number as the fields take it.
bool ParseClipRect(const std::string& text, moxRect& rect, std::string& error);
