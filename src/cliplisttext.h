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

// A pasted line as the name it stands for: a tab and what follows go (a
// row copied with its result); blanks around it go (an ideographic space too); a name in double
// quotes, as the shell's "copy as path" gives it, is what is inside them; a file: URL is its file's
// name, percent escapes read as UTF-8, the drive or the server of a share kept.
std::string PastedName(const std::string& line);
// Each line of the text as the name it stands for.
std::vector<std::string> PastedNames(const std::string& text);
