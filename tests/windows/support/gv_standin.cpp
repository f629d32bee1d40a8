#include "gv_standin.h"

#include <windows.h>

std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  return full;
}

void CloseStandIns() {
  while (HWND window = FindWindowA("KivotraGVStandIn", nullptr)) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
    PostMessageA(window, WM_CLOSE, 0, 0);
    if (!process) continue;
    if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) {
      TerminateProcess(process, 1);
      // TerminateProcess only starts the end, so this waits for it.
      WaitForSingleObject(process, 5000);
    }
    CloseHandle(process);
  }
}

StandInHome MakeStandInHome(const std::string& folder, const std::string& standIn,
                            const std::string& plugin) {
  StandInHome home;
  home.home = FullPath(folder);
  CreateDirectoryA(home.home.c_str(), nullptr);
  home.gv = home.home + "\\gv.exe";
  CopyFileA(FullPath(standIn).c_str(), home.gv.c_str(), FALSE);
  if (!plugin.empty()) {
    home.plugins = home.home + "\\plugins";
    CreateDirectoryA(home.plugins.c_str(), nullptr);
    CopyFileA(FullPath(plugin).c_str(), (home.plugins + "\\netpbm.spi").c_str(), FALSE);
  }
  return home;
}
