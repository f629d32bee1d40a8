/*
 * Keeps one COM taskbar object for the window's progress from construction to destruction; without
 * it FList stays null and Show passes nothing on.
 */
#include "taskbarprogress.h"

#include <shobjidl.h>

TTaskbarProgress::TTaskbarProgress(HWND window) : FWindow(window) {
  const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE (COM already initialized on this thread) succeeds too and needs its own
  // CoUninitialize; a failure must have none.
  FComStarted = SUCCEEDED(started);
  void* list = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_ITaskbarList3, &list))) {
    FList = static_cast<ITaskbarList3*>(list);
    if (FAILED(FList->HrInit())) {
      FList->Release();
      FList = nullptr;
    }
  }
}

TTaskbarProgress::~TTaskbarProgress() {
  if (FList) {
    FList->SetProgressState(FWindow, TBPF_NOPROGRESS);
    // Must come before CoUninitialize, which can unload the object's code.
    FList->Release();
  }
  if (FComStarted) CoUninitialize();
}

void TTaskbarProgress::Show(std::uint64_t done, std::uint64_t total) {
  if (FList) FList->SetProgressValue(FWindow, done, total);
}
