// A run's progress on the window's taskbar button, where the system shows
// one (Windows 7 on); elsewhere it does nothing.
#pragma once
#include <windows.h>

#include <cstdint>

struct ITaskbarList3;

class TTaskbarProgress {
 public:
  explicit TTaskbarProgress(HWND window);
  ~TTaskbarProgress();  // the button shows no progress again
  TTaskbarProgress(const TTaskbarProgress&) = delete;
  TTaskbarProgress& operator=(const TTaskbarProgress&) = delete;

  void Show(std::uint64_t done, std::uint64_t total);

 private:
  HWND FWindow;
  bool FComStarted = false;
  ITaskbarList3* FList = nullptr;
};
