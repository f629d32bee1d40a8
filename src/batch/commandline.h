// kivotra-batch's command line, apart from the file-name helpers: reading
// it takes the shell's library, which the plug-in helper and kivotra.spi,
// linked with those helpers, are quicker to load without.
#pragma once
#include <string>
#include <vector>

// Each argument UTF-8.
std::vector<std::string> CommandLineArguments();

// cmd.exe hands a program its wildcards as typed: each name with * or ?
// that does not name a file as it is becomes the files it matches (not
// folders), sorted; one that matches none stays as it is, so that its line
// reports it. UTF-8.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& names);
