// A file name shown in a place too narrow for it: the folder part gives way
// ("C:\Users\...\pictures\p0001.bmp"), so the file's own name stays in view.
#pragma once
#include <windows.h>

#include <string>

// The text as it fits `width` pixels in the font selected into dc; the
// text itself when it fits.
std::wstring PathFitted(HDC dc, const std::wstring& text, int width);
// The same in the font of a control's window.
std::wstring PathFitted(HWND window, const std::wstring& text, int width);
