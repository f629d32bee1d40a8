#include "gv_standin.h"

#include <windows.h>

#include "platform/filename.h"
#include "platform/pathname.h"

std::string FullPath(const std::string& path) { return FullFileName(path); }

void CloseStandIns() {
  while (HWND window = FindWindowA("KivotraGVStandIn", nullptr)) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    // Opened before the close is posted, since afterwards the process may be gone. Waiting on the
    // handle also keeps the loop from finding the same closing window again.
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
    PostMessageA(window, WM_CLOSE, 0, 0);
    if (!process) continue;
    if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) {
      TerminateProcess(process, 1);
      WaitForSingleObject(process, 5000);
    }
    CloseHandle(process);
  }
}

StandInHome MakeStandInHome(const std::string& folder, const std::string& standIn,
                            const std::string& plugin) {
  StandInHome home;
  home.home = FullPath(folder);
  CreateDirectoryW(WideFileName(home.home).c_str(), nullptr);
  home.gv = home.home + "\\gv.exe";
  // FALSE lets the copy replace a file already there, so a folder can be used again.
  CopyFileW(WideFileName(FullPath(standIn)).c_str(), WideFileName(home.gv).c_str(), FALSE);
  if (!plugin.empty()) {
    home.plugins = home.home + "\\plugins";
    CreateDirectoryW(WideFileName(home.plugins).c_str(), nullptr);
    CopyFileW(WideFileName(FullPath(plugin)).c_str(),
              WideFileName(home.plugins + "\\netpbm.spi").c_str(), FALSE);
  }
  return home;
}
