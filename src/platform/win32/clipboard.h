// Plain text on the clipboard, as Unicode (CF_UNICODETEXT), so any file
// name goes through; the system offers it in the ANSI code page (CF_TEXT)
// to programs that ask for that. Texts here are UTF-8.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>

bool ClipboardHasText();

// Replaces what the clipboard holds by the text, owned by the window.
// Throws Exception when the clipboard cannot be opened or filled.
void SetClipboardText(HWND owner, const std::string& text);

// The clipboard's plain text, all of it up to its terminating zero; false
// when it holds none. Throws Exception when the clipboard cannot be opened.
bool GetClipboardText(HWND owner, std::string& text);
