#include "application.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "timer.h"

<<<<<<< HEAD
#ifdef _WIN32
#include <windows.h>

#include "win32/text.h"
#else
#include <chrono>
#include <thread>
#endif

=======
>>>>>>> main
static TApplication theApplication;
TApplication* Application = &theApplication;
static TScreen theScreen;
TScreen* Screen = &theScreen;

<<<<<<< HEAD
#ifdef _WIN32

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
    if (pump_) {
      pump_(msg);
    } else {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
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
  if (cursor_.exchange(cursor) == cursor) return;
  if (cursor == crDefault) {
    // Let the window under the mouse choose its own cursor again.
    POINT p;
    GetCursorPos(&p);
    SetCursorPos(p.x, p.y);
    ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  } else if (cursor == crHourGlass) {
    ::SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  }
}

#else
=======
// The Windows half of these lives in win32/application.cpp.
#ifndef _WIN32
>>>>>>> main

void FireDueTimers();

void TApplication::ProcessMessages() { FireDueTimers(); }

void TApplication::WaitForMessage(unsigned maxMilliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(maxMilliseconds < 1 ? 1 : maxMilliseconds));
}

void TApplication::ShowException(const std::exception& e) {
  std::fprintf(stderr, "%s: %s\n", Title.c_str(), e.what());
}

void TScreen::SetCursor(int cursor) { cursor_.store(cursor); }

#endif
