// The program's command line, apart from the file-name helpers: reading
// it takes the shell's library, which a process that only loads plug-ins
// (the plug-in helper) is quicker to start without.
#pragma once
#include <string>
#include <vector>

// Each argument UTF-8.
std::vector<std::string> CommandLineArguments();
