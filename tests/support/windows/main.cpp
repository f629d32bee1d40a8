// Test programs of the windows: the application as the program sets it up.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/application.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The windows remember their settings in a file of the test's own (the
  // programs it starts too), never in the user's.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring settings =
      std::wstring(temp) + L"kivotra-test-" + std::to_wstring(GetCurrentProcessId()) + L".ini";
  SetEnvironmentVariableW(L"KIVOTRA_SETTINGS", settings.c_str());
  Application->Initialize();
  Application->Title = "Kivotra";
  const int result = RUN_ALL_TESTS();
  DeleteFileW(settings.c_str());
  return result;
}
