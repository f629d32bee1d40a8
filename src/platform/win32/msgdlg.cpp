#include "msgdlg.h"

#include <windows.h>

#include "platform/filename.h"

namespace {

// The system's message box labels its buttons in the language of the
// system; ours are renamed the moment the box is first activated.
thread_local HHOOK renameHook = nullptr;

void Rename(HWND box, int id, const char* caption) {
  if (HWND button = GetDlgItem(box, id)) SetWindowTextW(button, Utf8ToWide(caption).c_str());
}

LRESULT CALLBACK RenameButtons(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK hook = renameHook;
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    wchar_t className[16];
    if (GetClassNameW(box, className, 16) && lstrcmpW(className, L"#32770") == 0) {
      Rename(box, IDOK, "OK");
      Rename(box, IDYES, "はい(&Y)");
      Rename(box, IDNO, "いいえ(&N)");
      Rename(box, IDCANCEL, "ｷｬﾝｾﾙ");
      UnhookWindowsHookEx(hook);
      renameHook = nullptr;
    }
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

}  // namespace

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  const char* title = type == mtError ? "ｴﾗｰ" : "確認";
  UINT style = MB_TASKMODAL | (type == mtError ? MB_ICONSTOP : MB_ICONQUESTION);
  style |= buttons == mbOK ? MB_OK : buttons == mbOKCancel ? MB_OKCANCEL : MB_YESNOCANCEL;

  // The box is activated before its message loop runs, so no other box
  // can open in between and take the hook.
  renameHook = SetWindowsHookExW(WH_CBT, RenameButtons, nullptr, GetCurrentThreadId());
  const int answer =
      MessageBoxW(GetActiveWindow(), Utf8ToWide(text).c_str(), Utf8ToWide(title).c_str(), style);
  if (renameHook) UnhookWindowsHookEx(renameHook);
  renameHook = nullptr;

  switch (answer) {
    case IDYES: return mrYes;
    case IDNO: return mrNo;
    case IDOK: return mrOk;
    default: return buttons == mbOK ? mrOk : mrCancel;
  }
}
