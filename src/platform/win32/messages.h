// Messages between the message pump and the controls.
#pragma once
#include <windows.h>

// A key-down, sent to its control before the pump translates it, so the
// form can take navigation keys (Tab, Escape, Enter on a button) before
// they turn into characters. A nonzero answer means the key was taken.
constexpr UINT CN_KEYDOWN = WM_APP + 0x0B00;

// Handles one message taken from the thread's queue.
inline void PumpMessage(const MSG& msg) {
  if (msg.message == WM_KEYDOWN && msg.hwnd &&
      SendMessageW(msg.hwnd, CN_KEYDOWN, msg.wParam, msg.lParam) != 0)
    return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}
