// The batch clip over a list of files, several files at a time.
#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "talpavcl/imageview/clipstep.h"
#include "talpavcl/imageview/moxrect.h"

struct BatchSettings {
  moxRect Rect;
  std::string Folder;
  unsigned Jobs = 1;
};

// Clips every file with up to settings.Jobs workers, each with a picture
// control of its own. On the calling thread, `report(i, outcome)` is called
// for every file in list order as soon as it and all files before it are
// done, and `progress(finished)` whenever a file finished. Once `stop` is
// set no file is begun and none is written; those files end Cancelled.
// Files that share a source or output name go through one worker in list
// order, so the result is the same as one after the other.
void RunBatch(const std::vector<std::string>& files, const BatchSettings& settings,
              const std::atomic<bool>& stop,
              const std::function<void(std::size_t index, ClipOutcome outcome)>& report,
              const std::function<void(std::size_t finished)>& progress);
