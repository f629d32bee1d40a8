// kivotra-batch's command line, apart from the file-name helpers: reading
// it takes the shell's library, which the plug-in helper and kivotra.spi,
// linked with those helpers, are quicker to load without.
#pragma once
#include <string>
#include <vector>

// Each argument UTF-8.
std::vector<std::string> CommandLineArguments();
