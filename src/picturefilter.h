// Which files of a folder dropped on the list are pictures: those the open
// dialog's filter names.
#pragma once
#include <string>

// `filter` is an open dialog's: descriptions and patterns by turns, split
// by "|", patterns split by ";" ("Bitmap|*.BMP;*.DIB|GIF|*.GIF"). True when
// `name` ends in the extension of a pattern "*.EXT", letter case aside; the
// patterns that take every file ("*.*", "*") are not asked.
bool MatchesPictureFilter(const std::string& filter, const std::string& name);
