/*
 * Shows a modal message box, converting its text and title from UTF-8 to UTF-16.
 */
#include "dialogs.h"

#include <windows.h>

#include "platform/application.h"
#include "platform/filename.h"

void ShowMessage(const std::string& text) {
  MessageBoxW(GetActiveWindow(), Utf8ToWide(text).c_str(), Utf8ToWide(Application->Title).c_str(),
              MB_OK | MB_TASKMODAL);
}
