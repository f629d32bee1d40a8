// Each test program gets a temporary folder of its own, removed when it
// ends: programs, and their cases run as processes of their own, may run
// side by side, from other builds and checkouts too, without meeting in one
// folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::random_device random;
  fs::path folder;
  std::error_code error;
  do {
    folder = fs::temp_directory_path() / ("kivotra-test-" + std::to_string(random()));
  } while (!fs::create_directory(folder, error) && !error);
  if (!error) {
    // GoogleTest's TempDir and the system's temporary folder alike.
#ifdef _WIN32
    for (const char* name : {"TEST_TMPDIR", "TMP", "TEMP"})
      _putenv_s(name, folder.string().c_str());
#else
    for (const char* name : {"TEST_TMPDIR", "TMPDIR"}) setenv(name, folder.c_str(), 1);
#endif
  }
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (!error) fs::remove_all(folder, error);
  return result;
}
