// The resources of the programs and the plug-in, read from the files as
// Windows reads them, and kivotra.exe started from its folder. The folder is
// the build's, or the one KIVOTRA_PROGRAM_FOLDER names (an unpacked package).
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The buffer starts with one UTF-16 unit for each UTF-8 byte, which is always enough: a three-byte
// character needs one unit and a four-byte one needs two. The second resize cuts it to the count
// the call returns. Empty input makes the call return 0, so the result is empty too.
std::wstring Widen(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(std::size_t(
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &wide[0], int(wide.size()))));
  return wide;
}

std::wstring Folder() {
  wchar_t given[32768];
  // On success the call returns the length without the terminating null; when the buffer is too
  // small it returns the size needed instead. A result of 32768 or more therefore means the buffer
  // holds no usable path. An unset or empty variable gives 0, and the build's folder is used.
  const DWORD n = GetEnvironmentVariableW(L"KIVOTRA_PROGRAM_FOLDER", given, 32768);
  return n > 0 && n < 32768 ? std::wstring(given, n) : Widen(KIVOTRA_PROGRAM_DIR);
}

std::wstring PathOf(const wchar_t* file) { return Folder() + L"\\" + file; }

// The file loaded as data: its resources, none of its code.
struct ResourceFile {
  explicit ResourceFile(const std::wstring& path)
      : module(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
  ~ResourceFile() {
    if (module) FreeLibrary(module);
  }
  // A missing resource comes back as an empty string, so callers have to check sizes or contents
  // themselves. The bytes are copied because the locked memory belongs to the module and goes away
  // when it is freed.
  std::string Bytes(LPCWSTR type, LPCWSTR name) const {
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return "";
    const void* data = LockResource(LoadResource(module, found));
    return std::string(static_cast<const char*>(data), SizeofResource(module, found));
  }
  HMODULE module;
};

std::wstring VersionString(const std::vector<char>& info, const wchar_t* key) {
  wchar_t* value = nullptr;
  UINT size = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\041104B0\\") + key;
  if (!VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &size))
    return L"";
  // For string values the size counts characters, including the terminating null. "1.2.0" is
  // reported as 6 and returned with 5, so it compares equal to a plain string. Testing size first
  // keeps the index from going below zero.
  return std::wstring(value, size && value[size - 1] == 0 ? size - 1 : size);
}

class Resources : public testing::TestWithParam<const wchar_t*> {};

// The version is stored twice, as strings and as packed numbers, and both copies have to agree
// with the build's version.
TEST_P(Resources, CarryTheProjectVersion) {
  const std::wstring path = PathOf(GetParam());
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  // Fatal, because with size 0 there would be no block for the queries below to read.
  ASSERT_GT(size, 0u) << "no version information in " << testing::PrintToString(path);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
  EXPECT_EQ(VersionString(info, L"FileVersion"), Widen(KIVOTRA_VERSION));
  EXPECT_EQ(VersionString(info, L"ProductVersion"), Widen(KIVOTRA_VERSION));
  EXPECT_EQ(VersionString(info, L"ProductName"), L"Kivotra");
  EXPECT_EQ(VersionString(info, L"OriginalFilename"), GetParam());
  EXPECT_FALSE(VersionString(info, L"FileDescription").empty());

  // This points into info, so it is valid only as long as that vector lives unchanged.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  char numbers[64];
  // Each half of the two DWORDs holds one number: 1.4.2 is 0x00010004 in the upper and 0x00020000
  // in the lower. The fourth number is not compared, and KIVOTRA_VERSION must be three plain
  // decimals without leading zeros to match.
  snprintf(numbers, sizeof numbers, "%u.%u.%u", unsigned(HIWORD(fixed->dwFileVersionMS)),
           unsigned(LOWORD(fixed->dwFileVersionMS)), unsigned(HIWORD(fixed->dwFileVersionLS)));
  EXPECT_EQ(std::string(numbers), KIVOTRA_VERSION);
  const bool program = std::wstring(GetParam()).find(L".exe") != std::wstring::npos;
  EXPECT_EQ(fixed->dwFileType, DWORD(program ? VFT_APP : VFT_DLL));
}

INSTANTIATE_TEST_SUITE_P(Files, Resources,
                         testing::Values(L"kivotra.exe", L"kivotra-batch.exe", L"kivotra.spi",
                                         L"kivotra-spihost.exe"));

class Programs : public testing::TestWithParam<const wchar_t*> {};

TEST_P(Programs, CarryTheManifest) {
  const ResourceFile file(PathOf(GetParam()));
  ASSERT_TRUE(file.module);
  const std::string manifest = file.Bytes(RT_MANIFEST, MAKEINTRESOURCEW(1));
  // Binary mode keeps line endings as they are; the comparison below is byte for byte.
  std::ifstream built(KIVOTRA_MANIFEST_FILE, std::ios::binary);
  const std::string expected{std::istreambuf_iterator<char>(built), {}};
  // Bytes gives "" for a missing manifest and an unreadable file reads as "" as well, so without
  // this check the two would compare equal.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(manifest, expected);
  // Equality alone would still pass if a setting were dropped from the built manifest, so the
  // required parts are looked for one by one.
  for (const char* part :
       {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", "PerMonitorV2",
        "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm",
        "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true",
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", "level=\"asInvoker\""})
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

#pragma pack(push, 2)
// Mirrors an entry as stored in the resource, 14 bytes long. Default alignment would pad the
// struct to 16 and break both the size check and the stepping from entry to entry.
struct GroupIconEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST_P(Programs, CarryTheIconAtEverySize) {
  const ResourceFile file(PathOf(GetParam()));
  ASSERT_TRUE(file.module);
  const std::string group = file.Bytes(RT_GROUP_ICON, MAKEINTRESOURCEW(1));
  ASSERT_GE(group.size(), 6u);
  // The count is little-endian at offset 4 of the 6-byte header. The casts stop a byte above 127
  // from being sign-extended. Five images give 6 + 5 * 14 = 76 bytes.
  const auto count = std::size_t(std::uint8_t(group[4]) | std::uint8_t(group[5]) << 8);
  ASSERT_EQ(group.size(), 6 + count * sizeof(GroupIconEntry));
  std::vector<int> sizes;
  for (std::size_t i = 0; i < count; ++i) {
    GroupIconEntry entry;
    memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
    // One byte cannot hold 256, so the format stores that width as 0.
    const int side = entry.width ? entry.width : 256;
    sizes.push_back(side);
    EXPECT_EQ(entry.bitCount, 32);
    const std::string image = file.Bytes(RT_ICON, MAKEINTRESOURCEW(entry.id));
    ASSERT_EQ(image.size(), entry.bytes) << side;
    HICON icon = CreateIconFromResourceEx(reinterpret_cast<BYTE*>(const_cast<char*>(image.data())),
                                          DWORD(image.size()), TRUE, 0x00030000, side, side,
                                          LR_DEFAULTCOLOR);
    EXPECT_TRUE(icon) << "the " << side << " icon does not load";
    if (icon) {
      ICONINFO parts{};
      // GetIconInfo creates two new bitmaps that the caller owns, which is why both are deleted
      // besides the icon.
      ASSERT_TRUE(GetIconInfo(icon, &parts));
      BITMAP colour{};
      GetObjectW(parts.hbmColor, sizeof colour, &colour);
      EXPECT_EQ(colour.bmWidth, side);
      DeleteObject(parts.hbmColor);
      DeleteObject(parts.hbmMask);
      DestroyIcon(icon);
    }
  }
  // Further sizes are allowed; only these have to be present.
  for (int wanted : {16, 24, 32, 48, 256})
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), wanted), sizes.end()) << wanted;
}

INSTANTIATE_TEST_SUITE_P(Files, Programs, testing::Values(L"kivotra.exe", L"kivotra-batch.exe"));

// Carries the process id into the window enumeration and the matching window back out; a null
// window means none was found yet.
struct Found {
  DWORD process;
  HWND window = nullptr;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM data) {
  auto& found = *reinterpret_cast<Found*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t caption[32] = L"";
  GetWindowTextW(window, caption, 32);
  // The process id is compared as well as the caption, so a Kivotra window that was already open
  // is not taken for the one started here. Returning FALSE ends the enumeration at the first
  // match.
  if (process == found.process && IsWindowVisible(window) && lstrcmpW(caption, L"Kivotra") == 0) {
    found.window = window;
    return FALSE;
  }
  return TRUE;
}

// Started as a user starts it, from its own folder; it shows its window
// and ends cleanly when that is closed.
TEST(Program, StartsFromItsFolderAndCloses) {
  // The quotes keep a path with spaces together as one argument. The string must be writable,
  // since CreateProcessW may modify the command line it is given.
  std::wstring command = L"\"" + PathOf(L"kivotra.exe") + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                             Folder().c_str(), &startup, &started))
      << GetLastError();
  Found found{started.dwProcessId};
  // Polls every 50 ms, 200 times at most, so the window has about 10 seconds to appear.
  for (int waited = 0; waited < 200 && !found.window; ++waited) {
    Sleep(50);
    EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&found));
  }
  EXPECT_TRUE(found.window) << "kivotra.exe showed no window";
  if (found.window) PostMessageW(found.window, WM_CLOSE, 0, 0);
  // If no window was found, nothing has asked the program to close, and it is normally terminated
  // after this wait. Either way the test leaves no process running on purpose.
  const DWORD ended = WaitForSingleObject(started.hProcess, 10000);
  if (ended != WAIT_OBJECT_0) TerminateProcess(started.hProcess, 1);
  EXPECT_EQ(ended, WAIT_OBJECT_0) << "kivotra.exe did not end when its window closed";
  // Starts as a failure, so the check below also fails if the exit code cannot be read.
  DWORD status = 1;
  GetExitCodeProcess(started.hProcess, &status);
  EXPECT_EQ(status, 0u);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
}

}  // namespace
