// What the main window remembers between starts: the rectangles and how
// they fall on each picture, the output folder, the loader switches. Kept
// as "key=value" lines of UTF-8 text; the first start has the defaults.
#pragma once
#include <cstddef>
#include <string>

#include "talpavcl/clipstep/cliparea.h"

struct WindowSettings {
  ClipShape Shape;
  std::size_t Editing = 0;  // the rectangle the six fields show
  std::string Folder;
  bool GV = true;
  bool Susie = true;
};

std::string WindowSettingsText(const WindowSettings& settings);
// A line it does not know, or cannot read, leaves its setting at the default.
WindowSettings ParseWindowSettings(const std::string& text);

// A file that is missing or cannot be read gives the defaults.
WindowSettings LoadWindowSettings(const std::string& fileName);
// False when the file could not be written.
bool SaveWindowSettings(const std::string& fileName, const WindowSettings& settings);
