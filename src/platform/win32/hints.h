// A tooltip over one area of a window: its text shows while the mouse
// rests there.
#pragma once
#include <windows.h>

#include <string>

class THint {
 public:
  // The area in window's client coordinates. The tip shows in the font of
  // the control it names: the system's tip font may lack a character
  // ("_" under Wine), which would then not show.
  THint(HWND window, const RECT& area, HFONT font);
  ~THint();
  THint(const THint&) = delete;
  THint& operator=(const THint&) = delete;

  // The area moved, in the window's client coordinates.
  void SetArea(const RECT& area);
  // UTF-8; lines break at "\n". An empty text shows nothing.
  void SetText(const std::string& text);
  // Takes a shown tip away, so the next one is asked for anew.
  void Hide();
  // A mouse message of the window that the tip has not seen yet: the one
  // it was made in, or one it saw before Hide.
  void Relay(UINT message, WPARAM wParam, LPARAM lParam);
  // Every mouse message the pump takes goes to the tips over its window.
  static void RelayMouse(MSG msg);

 private:
  HWND FTip;
  HWND FWindow;
};
