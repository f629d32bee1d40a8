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
    : tip_(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                           WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr, GetModuleHandleW(nullptr),
                           nullptr)),
      window_(window) {
  TOOLINFOW tool = Tool(window_);
  tool.rect = area;
  wchar_t none[] = L"";
  tool.lpszText = none;
  SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  // A width makes the tip break its lines; long names stay on one.
  SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 2000);
  if (font) SendMessageW(tip_, WM_SETFONT, WPARAM(font), FALSE);
  std::lock_guard<std::mutex> lock(gHintsMutex);
  gHints.push_back(this);
}

THint::~THint() {
  {
    std::lock_guard<std::mutex> lock(gHintsMutex);
    gHints.erase(std::remove(gHints.begin(), gHints.end(), this), gHints.end());
  }
  DestroyWindow(tip_);
}

void THint::RelayMouse(MSG msg) {
  if (msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST) return;
  std::vector<HWND> tips;
  {
    std::lock_guard<std::mutex> lock(gHintsMutex);
    for (const THint* hint : gHints)
      if (hint->window_ == msg.hwnd) tips.push_back(hint->tip_);
  }
  for (HWND tip : tips) SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

void THint::SetArea(const RECT& area) {
  TOOLINFOW tool = Tool(window_);
  tool.rect = area;
  SendMessageW(tip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void THint::SetText(const std::string& text) {
  std::wstring wide = Utf8ToWide(text);
  TOOLINFOW tool = Tool(window_);
  tool.lpszText = &wide[0];
  if (wide.empty()) tool.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void THint::Hide() { SendMessageW(tip_, TTM_POP, 0, 0); }

void THint::Relay(UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{window_, message, wParam, lParam, DWORD(GetMessageTime()), {}};
  msg.pt = {LONG(GetMessagePos() & 0xFFFF), LONG(GetMessagePos() >> 16)};
  SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}
