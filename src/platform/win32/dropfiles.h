// Names of the files dropped from the shell.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

// Every name the drop carries, in order, UTF-8 and whole, whatever its
// length. The drop handle stays the caller's to release.
std::vector<std::string> DroppedFileNames(HDROP drop);
