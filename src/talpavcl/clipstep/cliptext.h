// The rectangles as text, the same on the command line and in the window's
// settings: "[NAME=]LEFT,TOP,RIGHT,BOTTOM" with right and bottom included,
// margins "LEFT,TOP,RIGHT,BOTTOM".
#pragma once
#include <string>

#include "cliparea.h"
#include "cliprect.h"  // ParseClipRect: one rectangle as -r and the fields take it

// A rectangle's name as a cut-out's name takes it: not empty, no folder
// separator, wildcard, quote or control character, not "." or "..".
bool ClipNameAccepted(const std::string& name);
bool ParseNamedRect(const std::string& text, NamedRect& rect, std::string& error);
// Four whole numbers of 0 or more.
bool ParseMargins(const std::string& text, ClipMargins& margins, std::string& error);
// Two cut-outs of one file must not share a name; names that differ only
// in letter case are one name on Windows.
bool ClipLabelsDistinct(const ClipShape& shape, std::string& error);

std::string NamedRectText(const NamedRect& rect);
std::string MarginsText(const ClipMargins& margins);
