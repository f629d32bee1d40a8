// A DLL that a test plug-in imports from, so that loading that plug-in
// depends on finding this one.
#include <windows.h>

extern "C" __declspec(dllexport) int WINAPI SpiDepVersion() { return 1; }
