// Helpers for driving windows in tests: keys through the message pump,
// the message loop with a time limit, files to work on.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Handles every message waiting for this thread.
void Pump();

// A key pressed in a window, as the keyboard would send it: key-down and
// key-up through the message pump (which translates them into characters).
// With shift the Shift key counts as held.
void PressKey(HWND target, UINT virtualKey, bool shift = false);

// Characters typed into a window (WM_CHAR), replacing an edit's text when
// selectAll is set.
void Type(HWND target, const std::wstring& text, bool selectAll = true);

// Input as the user gives it, through the system's input queue, so it
// reaches whatever window is under the mouse or has the focus then. Safe
// to call from a thread of its own while the window's thread is busy.
// A left click at the centre of the window, the button held for holdMs.
void ClickWithMouse(HWND window, unsigned holdMs);
void PressOnKeyboard(WORD virtualKey);

// Moves the mouse to a point of the window's client area and lets it rest
// there, handling messages, until a tooltip of this thread shows; its text
// (UTF-8), or "" when none showed within timeoutMs.
std::string ToolTipAt(HWND window, POINT client, unsigned timeoutMs = 3000);
// The pixels of the tooltip shown now, as the screen has them; none when
// no tip shows.
std::vector<std::uint32_t> ShownToolTipPixels();

// Runs the application's message loop until Terminate; false when it had
// to be stopped after timeoutMs.
bool RunUntilTerminated(unsigned timeoutMs = 5000);

// Drops a quit request left in this thread's queue.
void DiscardQuit();

// A temporary folder, removed with what is in it. Paths are UTF-8.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  std::string Path(const std::string& name) const { return FFolder + "\\" + name; }

 private:
  std::string FFolder;
};

// Writes a 24-bit bitmap file; pixel(x, y) gives 0x00RRGGBB.
void WriteBitmap24(const std::string& path, int width, int height,
                   std::uint32_t (*pixel)(int x, int y));
