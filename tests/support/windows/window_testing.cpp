/*
 * Drives windows in two ways: by messages posted to a window and then pumped, and by SendInput,
 * which takes the system's input queue. PressKey and Type need a window of the calling thread,
 * because Pump handles no other thread's messages. The tooltip helpers move the real mouse and
 * copy from the real screen, and RunUntilTerminated limits the application's loop with a timer.
 * The rest prepares folders and bitmap files.
 */
#include "window_testing.h"

#include <commctrl.h>

#include <cstdio>
#include <vector>

#include "platform/application.h"
#include "platform/filename.h"

void Pump() { Application->ProcessMessages(); }

void PressKey(HWND target, UINT virtualKey, bool shift) {
  BYTE saved[256], keys[256];
  GetKeyboardState(saved);
  std::copy(saved, saved + 256, keys);
  if (shift) keys[VK_SHIFT] = 0x80;
  // Translating a key into a character reads Shift from the thread's key state, not from the
  // message. The state must therefore be set before the pump and restored only after it.
  SetKeyboardState(keys);
  const LPARAM scan = LPARAM(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(target, WM_KEYDOWN, virtualKey, scan | 1);
  // The scan code starts at bit 16 and the low bits hold a repeat count of 1. The two top bits say
  // that the key was down and is now released.
  PostMessageW(target, WM_KEYUP, virtualKey, scan | 1 | (LPARAM(3) << 30));
  Pump();
  SetKeyboardState(saved);
}

void Type(HWND target, const std::wstring& text, bool selectAll) {
  if (selectAll) {
    SendMessageW(target, EM_SETSEL, 0, -1);
    // Backspace removes the selection first, so an empty text leaves the field empty.
    PostMessageW(target, WM_CHAR, VK_BACK, 1);
  }
  for (wchar_t c : text) PostMessageW(target, WM_CHAR, c, 1);
  Pump();
}

void ClickWithMouse(HWND window, unsigned holdMs) {
  RECT r;
  GetWindowRect(window, &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  Sleep(20);
  // No position is given, so the click lands where SetCursorPos left the cursor.
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  SendInput(1, &input, sizeof input);
  Sleep(holdMs);
  input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &input, sizeof input);
}

void PressOnKeyboard(WORD virtualKey) {
  INPUT input[2] = {};
  for (INPUT& i : input) {
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = virtualKey;
  }
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  // Sent in one call, so no other input can come between key-down and key-up.
  SendInput(2, input, sizeof input[0]);
}

namespace {
BOOL CALLBACK FindShownTip(HWND window, LPARAM found) {
  wchar_t name[64];
  if (!IsWindowVisible(window) || !GetClassNameW(window, name, 64) ||
      lstrcmpiW(name, TOOLTIPS_CLASSW) != 0)
    return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}
}  // namespace

std::string ToolTipAt(HWND window, POINT client, unsigned timeoutMs) {
  ClientToScreen(window, &client);
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  // Absolute positions run from 0 to 65535 across the main screen: on one 1920 wide, pixel 1919
  // becomes 65535.
  input.mi.dx = LONG(client.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1));
  input.mi.dy = LONG(client.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1));
  SendInput(1, &input, sizeof input);
  // The unsigned difference stays right even when the tick count wraps round to 0.
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(20)) {
    Pump();
    HWND tip = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindShownTip, reinterpret_cast<LPARAM>(&tip));
    if (!tip) continue;
    wchar_t text[1024] = L"";
    GetWindowTextW(tip, text, 1024);
    return WideToUtf8(text);
  }
  return "";
}

std::vector<std::uint32_t> ShownToolTipPixels() {
  HWND tip = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindShownTip, reinterpret_cast<LPARAM>(&tip));
  if (!tip) return {};
  // Lets the tip finish painting before the screen is copied.
  Pump();
  RECT r;
  GetWindowRect(tip, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  // GetDIBits needs a bitmap that is not selected into a DC.
  SelectObject(memory, old);
  BITMAPINFO info{};
  // The negative height asks for rows from the top down. At 32 bits a pixel, rows need no padding,
  // so the vector holds exactly width times height values.
  info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
  GetDIBits(memory, bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

namespace {
bool timedOut = false;
void CALLBACK StopLoop(HWND, UINT, UINT_PTR, DWORD) {
  // Both endings leave the loop through a quit message; this flag tells the time limit from a real
  // Terminate.
  timedOut = true;
  PostQuitMessage(0);
}
}  // namespace

bool RunUntilTerminated(unsigned timeoutMs) {
  timedOut = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, timeoutMs, StopLoop);
  Application->Run();
  KillTimer(nullptr, timer);
  return !timedOut;
}

void DiscardQuit() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

TempFolder::TempFolder() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  // The temporary path already ends in a backslash. The name depends only on the process, so two
  // of these objects alive together would share one folder.
  FFolder = WideToUtf8(base) + "kivotra-test-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryW(Utf8ToWide(FFolder).c_str(), nullptr);
}

TempFolder::~TempFolder() {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Utf8ToWide(Path("*")).c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // Skipping directories also passes over "." and "..". RemoveDirectoryW below succeeds only
      // on an empty folder.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        DeleteFileW(Utf8ToWide(Path(WideToUtf8(found.cFileName))).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(Utf8ToWide(FFolder).c_str());
}

void WriteBitmap24(const std::string& path, int width, int height,
                   std::uint32_t (*pixel)(int x, int y)) {
  // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and become 16, while 4
  // pixels stay at 12.
  const std::uint32_t stride = (std::uint32_t(width) * 3 + 3) & ~3u;
  const std::uint32_t imageSize = stride * std::uint32_t(height);
  // 54 is the 14-byte file header plus the 40-byte info header. Fields not written below stay
  // zero, which for the compression field means none.
  std::vector<std::uint8_t> file(54 + imageSize, 0);
  auto put16 = [&](std::size_t at, std::uint32_t v) {
    file[at] = std::uint8_t(v);
    file[at + 1] = std::uint8_t(v >> 8);
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, std::uint32_t(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, std::uint32_t(width));
  put32(22, std::uint32_t(height));
  put16(26, 1);
  put16(28, 24);
  put32(34, imageSize);
  for (int y = 0; y < height; ++y) {
    // A positive height means the bottom row comes first, so with 3 rows, y 0 is written to the
    // last one.
    std::uint8_t* row = &file[54 + std::size_t(height - 1 - y) * stride];
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixel(x, y);
      // Bytes go blue, green, red: 0x00112233 is stored as 33 22 11.
      row[x * 3] = std::uint8_t(p);
      row[x * 3 + 1] = std::uint8_t(p >> 8);
      row[x * 3 + 2] = std::uint8_t(p >> 16);
    }
  }
  std::FILE* out = _wfopen(Utf8ToWide(path).c_str(), L"wb");
  // A file that cannot be opened is not reported here; the caller finds it absent.
  if (!out) return;
  std::fwrite(file.data(), 1, file.size(), out);
  std::fclose(out);
}
