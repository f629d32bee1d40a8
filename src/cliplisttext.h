// The clip file list as plain text on the clipboard: one name per line.
#pragma once
#include <string>
#include <vector>

// Every name followed by CR LF.
std::string JoinLines(const std::vector<std::string>& names);

// Lines ending at CR, LF or CR LF. Text after the last break is a line of
// its own when it is not empty; an empty line between two breaks is an
// empty name. Nothing is trimmed.
std::vector<std::string> SplitLines(const std::string& text);
