// The GV stand-in as the Windows tests start and stop it.
#pragma once
#include <string>

// A path as the system gives it in full, with backslashes.
std::string FullPath(const std::string& path);

// Asks every stand-in still running to close, ends one that does not, and
// waits until each has gone.
void CloseStandIns();

// A folder holding the stand-in as "gv.exe" and, when a plug-in is given,
// a "plugins" folder with that plug-in as "netpbm.spi".
struct StandInHome {
  std::string home, gv, plugins;
};
StandInHome MakeStandInHome(const std::string& folder, const std::string& standIn,
                            const std::string& plugin = "");
