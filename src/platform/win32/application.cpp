// The application object on Windows, outside the window part's message loop.
#include "platform/application.h"

#include <windows.h>

#include "messages.h"
#include "platform/filename.h"

void TApplication::ProcessMessages() {
  // A quit is left for the message loop, but only once everything else
  // was handled: work that goes on after its window was closed still
  // paints and hears Escape and Cancel.
  MSG msg;
  bool quit = false;
  int exitCode = 0;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit = true;
      exitCode = int(msg.wParam);
      continue;
    }
    PumpMessage(msg);
  }
  if (quit) PostQuitMessage(exitCode);
}

void TApplication::WaitForMessage(unsigned maxMilliseconds) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, maxMilliseconds, QS_ALLINPUT);
}

void TApplication::ShowException(const std::exception& e) {
  MessageBoxW(GetActiveWindow(), Utf8ToWide(e.what()).c_str(), Utf8ToWide(Title).c_str(),
              MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

void TScreen::SetCursor(int cursor) {
  if (FCursor.exchange(cursor) == cursor) return;
  if (cursor == crDefault) {
    ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    // Let the window under the mouse choose its own cursor again: asked
    // itself, as a mouse move made for it would reach every handler of
    // moves, twice a file in a run. Another thread's window sets its own.
    POINT p;
    HWND under = GetCursorPos(&p) ? WindowFromPoint(p) : nullptr;
    if (under && GetWindowThreadProcessId(under, nullptr) == GetCurrentThreadId()) {
      const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
      SendMessageW(under, WM_SETCURSOR, WPARAM(under), MAKELPARAM(hit, WM_MOUSEMOVE));
    }
  } else if (cursor == crHourGlass) {
    ::SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  }
}
