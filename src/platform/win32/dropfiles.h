// Names of the files dropped from the shell.
#pragma once
#include "platform/types.h"  // before windows.h

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

// Every name the drop carries, in order, UTF-8; a name is
// read into a buffer of 388 characters, so a longer one is cut to 387.
// The drop handle stays the caller's to release.
std::vector<std::string> DroppedFileNames(HDROP drop);
