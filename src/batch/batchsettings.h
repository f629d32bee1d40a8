// What a batch run is told: the rectangles, the output folder, the workers,
// the memory budget and the outside readers.
#pragma once
#include <cstdint>
#include <string>

#include "talpavcl/clipstep/cliparea.h"
#include "talpavcl/clipstep/cutoutstyle.h"
#include "talpavcl/clipstep/outputfolder.h"

struct BatchSettings {
  ClipShape Shape;
  OutputFolder Folder = OutputFolder::BesideEachSource();
  CutOutStyle Style;              // the outputs' names and format
  unsigned Jobs = 0;              // 0: one per core
  std::uint64_t MemoryLimit = 0;  // bytes all workers' pictures may take at once; 0: the default
  // The outside readers, on Windows only: Susie plug-ins (those of the
  // system folder, and of PluginFolder when given) and GV (found through
  // the registry, or GVProgram).
#ifdef _WIN32
  bool Plugins = true;
  bool GV = true;
#else
  bool Plugins = false;
  bool GV = false;
#endif
  std::string PluginFolder;
  std::string GVProgram;
};
