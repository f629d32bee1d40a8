// Font faces the system has.
#pragma once
#include <windows.h>

#include <string>

// face when the system has it in charSet; otherwise the first proportional
// face of charSet (a fixed-pitch one when there is none), so a Japanese
// font stands in for a missing Japanese font. face itself when charSet has
// no face at all.
std::wstring InstalledFace(const std::wstring& face, BYTE charSet);
