// Plain text (CF_TEXT, the system's ANSI code page) on the clipboard.
#pragma once
#include "platform/types.h"  // before windows.h

#include <windows.h>

#include <cstddef>
#include <string>

bool ClipboardHasText();

// Replaces what the clipboard holds by the text, owned by the window.
// Throws Exception when the clipboard cannot be opened or filled.
void SetClipboardText(HWND owner, const std::string& text);

// The clipboard's plain text up to its terminating zero, at most maxChars
// bytes of it; false when it holds none. Throws Exception when the
// clipboard cannot be opened.
bool GetClipboardText(HWND owner, std::size_t maxChars, std::string& text);
