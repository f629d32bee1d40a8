// Helpers for driving windows in tests: keys through the message pump,
// message boxes seen and dismissed, the message loop with a time limit.
#pragma once
#include "platform/types.h"  // before windows.h

#include <windows.h>

#include <functional>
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

// Runs the application's message loop until Terminate; false when it had
// to be stopped after timeoutMs.
bool RunUntilTerminated(unsigned timeoutMs = 5000);

// Drops a quit request left in this thread's queue.
void DiscardQuit();

// Records every message box that opens on this thread while it lives and
// presses its OK button.
class MessageBoxWatcher {
 public:
  struct Box {
    std::string caption;  // UTF-8
    std::string text;     // UTF-8
    bool stopIcon;
  };
  MessageBoxWatcher();
  ~MessageBoxWatcher();
  MessageBoxWatcher(const MessageBoxWatcher&) = delete;
  MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;
  const std::vector<Box>& Boxes() const { return boxes_; }
  // Runs after a box was answered, once the box has its answer: whatever
  // it posts is handled after the box has closed.
  std::function<void()> OnAnswered;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  static BOOL CALLBACK Inspect(HWND window, LPARAM);
  static MessageBoxWatcher* active_;
  std::vector<Box> boxes_;
  UINT_PTR timer_;
};

// A temporary folder, removed with what is in it. Paths in the ANSI code page.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  std::string Path(const std::string& name) const { return folder_ + "\\" + name; }

 private:
  std::string folder_;
};

// Writes a 24-bit bitmap file; pixel(x, y) gives 0x00RRGGBB.
void WriteBitmap24(const std::string& path, int width, int height, std::uint32_t (*pixel)(int x, int y));
