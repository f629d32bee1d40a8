// Message boxes of the program.
#pragma once
#include <string>

// The simple message box: the text (UTF-8), the application's title as
// caption, one OK button; modal to the active window.
void ShowMessage(const std::string& text);
