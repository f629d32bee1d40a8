// Drives kivotra.exe from outside as a user would and times the whole way
// from the files to the cut-outs: pastes the names into the list (the way
// a drop goes, in parts of at most 4095 characters), types the output
// folder, clicks Run and waits until the last row has its result and the
// last cut-out is whole. Prints the seconds, how many rows read "OK" of
// how many, and the seconds the paste took.
//   window_driver KIVOTRA_EXE NAMES_FILE OUTPUT_FOLDER
// NAMES_FILE holds one Windows path a line, UTF-8.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(std::size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &wide[0], n);
  return wide;
}

struct Found {
  DWORD process;
  HWND window = nullptr;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM data) {
  auto& found = *reinterpret_cast<Found*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t name[32];
  if (process == found.process && GetClassNameW(window, name, 32) &&
      lstrcmpW(name, L"KivotraForm") == 0) {
    found.window = window;
    return FALSE;
  }
  return TRUE;
}

struct Controls {
  HWND list = nullptr, savePath = nullptr, run = nullptr;
};

BOOL CALLBACK FindControls(HWND child, LPARAM data) {
  auto& controls = *reinterpret_cast<Controls*>(data);
  wchar_t name[64], text[64];
  GetClassNameW(child, name, 64);
  GetWindowTextW(child, text, 64);
  const HWND root = GetAncestor(child, GA_ROOT);
  if (lstrcmpiW(name, WC_LISTVIEWW) == 0) controls.list = child;
  // The output folder is the one edit straight on the window.
  if (lstrcmpiW(name, L"Edit") == 0 && GetParent(child) == root) controls.savePath = child;
  if (lstrcmpiW(name, L"Button") == 0 && lstrcmpW(text, L"実行") == 0) controls.run = child;
  return TRUE;
}

// Texts the window holds, read through memory placed in its process.
class Remote {
 public:
  explicit Remote(HANDLE process) : FProcess(process) {
    FBlock = VirtualAllocEx(FProcess, nullptr, kSize, MEM_COMMIT, PAGE_READWRITE);
  }
  ~Remote() { VirtualFreeEx(FProcess, FBlock, 0, MEM_RELEASE); }

  std::wstring RowText(HWND list, int row, int column) {
    LVITEMW item{};
    item.iSubItem = column;
    item.cchTextMax = kTextChars;
    item.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(FBlock) + sizeof item);
    WriteProcessMemory(FProcess, FBlock, &item, sizeof item, nullptr);
    DWORD_PTR n = 0;
    if (!SendMessageTimeoutW(list, LVM_GETITEMTEXTW, WPARAM(row), LPARAM(FBlock), SMTO_NORMAL, 5000,
                             &n))
      return L"?";
    return Read(static_cast<char*>(FBlock) + sizeof item, std::size_t(n));
  }

 private:
  static constexpr int kTextChars = 1024;
  static constexpr SIZE_T kSize = sizeof(LVITEMW) + kTextChars * sizeof(wchar_t);

  std::wstring Read(const void* at, std::size_t chars) {
    std::wstring text(chars < std::size_t(kTextChars) ? chars : std::size_t(kTextChars), L'\0');
    if (!text.empty())
      ReadProcessMemory(FProcess, at, &text[0], text.size() * sizeof(wchar_t), nullptr);
    return text;
  }

  HANDLE FProcess;
  void* FBlock;
};

void PutOnClipboard(HWND owner, const std::wstring& text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<wchar_t*>(GlobalLock(block)));
  GlobalUnlock(block);
  while (!OpenClipboard(owner)) Sleep(10);
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

void Key(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof input);
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// Where the window writes the cut-out of `source` in `folder`.
std::wstring OutputName(const std::wstring& source, const std::wstring& folder) {
  std::wstring name = source.substr(source.find_last_of(L"\\:") + 1);
  name = name.substr(0, name.rfind(L'.'));
  return folder + L"\\" + name + L".bmp";
}

long long FileSize(const std::wstring& name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (long long)data.nFileSizeHigh << 32 | data.nFileSizeLow;
}

BOOL CALLBACK FindBox(HWND window, LPARAM data) {
  auto& found = *reinterpret_cast<Found*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t name[16];
  if (process == found.process && IsWindowVisible(window) && GetClassNameW(window, name, 16) &&
      lstrcmpW(name, L"#32770") == 0) {
    found.window = window;
    return FALSE;
  }
  return TRUE;
}

// Closes the program, saying OK to its question whether to drop the list.
void CloseProgram(HWND window, const PROCESS_INFORMATION& started) {
  PostMessageW(window, WM_CLOSE, 0, 0);
  for (int i = 0; i < 100 && WaitForSingleObject(started.hProcess, 100) == WAIT_TIMEOUT; ++i) {
    Found box;
    box.process = started.dwProcessId;
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&box));
    if (box.window) PostMessageW(box.window, WM_COMMAND, IDOK, 0);
  }
}

int Fail(const char* what) {
  std::fprintf(stderr, "window_driver: %s\n", what);
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return Fail("usage: window_driver KIVOTRA_EXE NAMES_FILE OUTPUT_FOLDER");
  std::vector<std::wstring> names;
  {
    FILE* in = _wfopen(argv[2], L"rb");
    if (!in) return Fail("cannot read the names");
    std::string line;
    for (int c; (c = std::fgetc(in)) != EOF;) {
      if (c == '\n' || c == '\r') {
        if (!line.empty()) names.push_back(Wide(line));
        line.clear();
      } else {
        line += char(c);
      }
    }
    if (!line.empty()) names.push_back(Wide(line));
    std::fclose(in);
  }
  // A paste takes at most 4095 characters: the names go in parts.
  std::vector<std::wstring> parts(1);
  for (const std::wstring& name : names) {
    if (parts.back().size() + name.size() + 2 > 4000) parts.emplace_back();
    parts.back() += name + L"\r\n";
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
  if (!CreateProcessW(argv[1], &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started))
    return Fail("cannot start the program");
  WaitForInputIdle(started.hProcess, 10000);
  Found found;
  found.process = started.dwProcessId;
  for (int i = 0; i < 200 && !found.window; ++i) {
    EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&found));
    if (!found.window) Sleep(50);
  }
  if (!found.window) return Fail("no main window");
  Controls controls;
  EnumChildWindows(found.window, FindControls, reinterpret_cast<LPARAM>(&controls));
  if (!controls.list || !controls.savePath || !controls.run) return Fail("controls not found");
  Remote remote(started.hProcess);

  // The menu opened once (a window that sets the items' states only then
  // needs it) and closed, before the clock starts.
  SetForegroundWindow(found.window);
  PutOnClipboard(nullptr, parts.front());
  PostMessageW(controls.list, WM_CONTEXTMENU, WPARAM(controls.list), -1);
  Sleep(300);
  Key(VK_ESCAPE, false);
  Key(VK_ESCAPE, true);
  Sleep(200);

  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  int expected = 0;
  for (const std::wstring& part : parts) {
    PutOnClipboard(nullptr, part);
    expected += int(std::count(part.begin(), part.end(), L'\n'));
    Key(VK_CONTROL, false);
    Key('V', false);
    Key('V', true);
    Key(VK_CONTROL, true);
    DWORD_PTR rows = 0;
    for (int i = 0; i < 2000 && int(rows) != expected; ++i) {
      Sleep(5);
      SendMessageTimeoutW(controls.list, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 5000, &rows);
    }
    if (int(rows) != expected) return Fail("the names were not pasted");
  }
  const int count = expected;
  LARGE_INTEGER pasted;
  QueryPerformanceCounter(&pasted);
  // The list sorts its rows: the last one's cut-out is written last.
  const std::wstring lastName = remote.RowText(controls.list, count - 1, 0);
  const std::wstring lastOutput = OutputName(lastName, argv[3]);
  const std::wstring firstOutput = OutputName(remote.RowText(controls.list, 0, 0), argv[3]);
  for (const wchar_t* c = argv[3]; *c; ++c) PostMessageW(controls.savePath, WM_CHAR, WPARAM(*c), 1);
  PostMessageW(controls.run, BM_CLICK, 0, 0);
  // The file system is watched for the last cut-out, so that waiting sends
  // the window no messages; then its row must have the result. Not too
  // often: under Wine each look for a name not there yet reads the folder.
  for (;;) {
    Sleep(10);
    const long long size = FileSize(lastOutput);
    if (size >= 0 && size == FileSize(firstOutput)) {
      const std::wstring last = remote.RowText(controls.list, count - 1, 1);
      if (last == L"OK" || last == L"NG") break;
    }
    DWORD code = 0;
    if (GetExitCodeProcess(started.hProcess, &code) && code != STILL_ACTIVE)
      return Fail("the program ended");
    QueryPerformanceCounter(&end);
    if (Seconds(start, end) > 600) return Fail("the run did not end within 600 s");
  }
  QueryPerformanceCounter(&end);

  int ok = 0;
  for (int row = 0; row < count; ++row) ok += remote.RowText(controls.list, row, 1) == L"OK";
  CloseProgram(found.window, started);
  std::printf("%.3f %d %d %.3f\n", Seconds(start, end), ok, count, Seconds(start, pasted));
  return ok == count ? 0 : 1;
}
