// The command line of kivotra-batch.
#pragma once
#include <string>
#include <vector>

#include "talpavcl/imageview/moxrect.h"

struct BatchOptions {
  moxRect Rect{0, 0, 640, 480};  // Right and Bottom exclusive
  std::string Folder;
  unsigned Jobs = 0;  // 0: one per core
  bool MakeFolder = false;
  bool Help = false;
  bool Version = false;
  std::vector<std::string> Files;  // "-" stands for the names on standard input
};

// Fills `options` from argv[1..]; false with a message in `error` when the
// command line is wrong.
bool ParseBatchOptions(int argc, char** argv, BatchOptions& options, std::string& error);

// The window's rectangle fields: left, top, right, bottom with right and
// bottom inclusive, each number as the fields take it.
bool ParseClipRect(const std::string& text, moxRect& rect, std::string& error);
