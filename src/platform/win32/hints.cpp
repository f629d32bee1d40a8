#include "hints.h"

#include <commctrl.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/filename.h"

namespace {
// The tips that hear their window's mouse from the message pump. A tip
// that subclassed its window instead would put a property lookup, a round
// trip to the Wine server, in front of every message the window gets.
std::mutex gHintsMutex;
std::vector<THint*> gHints;

TOOLINFOW Tool(HWND window) {
  TOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = window;
  tool.uId = 1;
  return tool;
}
}  // namespace

THint::THint(HWND window, const RECT& area, HFONT font)
    : FTip(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                           WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, GetModuleHandleW(nullptr),
                           nullptr)),
      FWindow(window) {
  TOOLINFOW tool = Tool(FWindow);
  tool.rect = area;
  wchar_t none[] = L"";
  tool.lpszText = none;
  SendMessageW(FTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  // A width makes the tip break its lines; long names stay on one.
  SendMessageW(FTip, TTM_SETMAXTIPWIDTH, 0, 2000);
  if (font) SendMessageW(FTip, WM_SETFONT, WPARAM(font), FALSE);
  std::lock_guard<std::mutex> lock(gHintsMutex);
  gHints.push_back(this);
}

THint::~THint() {
  {
    std::lock_guard<std::mutex> lock(gHintsMutex);
    gHints.erase(std::remove(gHints.begin(), gHints.end(), this), gHints.end());
  }
  DestroyWindow(FTip);
}

void THint::RelayMouse(MSG msg) {
  if (msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST) return;
  std::vector<HWND> tips;
  {
    std::lock_guard<std::mutex> lock(gHintsMutex);
    for (const THint* hint : gHints)
      if (hint->FWindow == msg.hwnd) tips.push_back(hint->FTip);
  }
  for (HWND tip : tips) SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

void THint::SetArea(const RECT& area) {
  TOOLINFOW tool = Tool(FWindow);
  tool.rect = area;
  SendMessageW(FTip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void THint::SetText(const std::string& text) {
  std::wstring wide = Utf8ToWide(text);
  TOOLINFOW tool = Tool(FWindow);
  tool.lpszText = &wide[0];
  if (wide.empty()) tool.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(FTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void THint::Hide() { SendMessageW(FTip, TTM_POP, 0, 0); }

void THint::Relay(UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{FWindow, message, wParam, lParam, DWORD(GetMessageTime()), {}};
  msg.pt = {LONG(GetMessagePos() & 0xFFFF), LONG(GetMessagePos() >> 16)};
  SendMessageW(FTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}
