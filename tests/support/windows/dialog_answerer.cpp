/*
 * Answers message boxes and file dialogs from a thread timer, which goes on firing while a modal
 * box runs its own message loop and the test's call is blocked. Each tick looks through this
 * thread's windows; a visible dialog not met before is marked, recorded and handed the next
 * action. The ready-made actions post their click, so the box closes only after the tick has
 * returned. Ticks reach the object through one static pointer, so a single answerer may exist at a
 * time, on the thread that opens the boxes.
 */
#include "dialog_answerer.h"

#include "platform/filename.h"

DialogAnswerer* DialogAnswerer::FActive = nullptr;

namespace {

const wchar_t kSeen[] = L"Kivotra.Answered";

std::wstring WindowText(HWND window) {
  // The length leaves out the terminator, so one more place is made, and the string is then cut to
  // what was copied.
  std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(std::size_t(GetWindowTextW(window, &text[0], int(text.size()))));
  return text;
}

std::wstring ClassName(HWND window) {
  wchar_t name[64];
  return std::wstring(name, std::size_t(GetClassNameW(window, name, 64)));
}

DialogAnswerer::Icon IconOf(HWND iconControl) {
  const auto icon = reinterpret_cast<HICON>(SendMessageW(iconControl, STM_GETICON, 0, 0));
  if (!icon) return DialogAnswerer::Icon::None;  // a place kept for an icon the box does not show
  if (icon == LoadIconW(nullptr, IDI_HAND)) return DialogAnswerer::Icon::Stop;
  if (icon == LoadIconW(nullptr, IDI_QUESTION)) return DialogAnswerer::Icon::Question;
  return DialogAnswerer::Icon::Other;
}

BOOL CALLBACK ReadChild(HWND child, LPARAM data) {
  auto& box = *reinterpret_cast<DialogAnswerer::Box*>(data);
  if (!IsWindowVisible(child)) return TRUE;  // a message box hides the buttons it does not use
  const std::wstring kind = ClassName(child);
  if (lstrcmpiW(kind.c_str(), L"Button") == 0) {
    box.buttons.push_back(WideToUtf8(WindowText(child)));
  } else if (lstrcmpiW(kind.c_str(), L"Static") == 0) {
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
      box.icon = IconOf(child);
    else if (box.text.empty())
      box.text = WideToUtf8(WindowText(child));
  }
  return TRUE;
}

BOOL CALLBACK FindEdit(HWND child, LPARAM found) {
  if (lstrcmpiW(ClassName(child).c_str(), L"Edit") != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = child;
  // FALSE ends the enumeration, so the first edit found is kept.
  return FALSE;
}

}  // namespace

// Tick cannot run before FActive is set, because timer callbacks are called only when this thread
// handles messages.
DialogAnswerer::DialogAnswerer(std::vector<Action> actions)
    : FActions(std::move(actions)), FTimer(SetTimer(nullptr, 0, 20, Tick)) {
  FActive = this;
}

DialogAnswerer::~DialogAnswerer() {
  KillTimer(nullptr, FTimer);
  FActive = nullptr;
}

std::vector<std::string> DialogAnswerer::Texts() const {
  std::vector<std::string> texts;
  for (const Box& box : FBoxes) texts.push_back(box.text);
  return texts;
}

DialogAnswerer::Action DialogAnswerer::Press(int id) {
  return [id](HWND box) {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(box, id)));
  };
}

DialogAnswerer::Action DialogAnswerer::ChooseFiles(const std::wstring& names) {
  return [names](HWND box) {
    // The file name box: an edit of its own, or the edit inside a combo box.
    HWND edit = GetDlgItem(box, 0x480);
    if (!edit) EnumChildWindows(GetDlgItem(box, 0x47C), FindEdit, reinterpret_cast<LPARAM>(&edit));
    SetWindowTextW(edit, names.c_str());
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(box, IDOK)));
  };
}

void CALLBACK DialogAnswerer::Tick(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), Inspect, 0);
}

BOOL CALLBACK DialogAnswerer::Inspect(HWND window, LPARAM) {
  DialogAnswerer* self = FActive;
  if (!self || ClassName(window) != L"#32770" || !IsWindowVisible(window) ||
      GetPropW(window, kSeen))
    return TRUE;
  // Marked before the action runs: the box stays open until its click is handled, and a tick in
  // between would answer it again with the next box's action.
  SetPropW(window, kSeen, HANDLE(1));
  Box box{WideToUtf8(WindowText(window)), "", Icon::None, {}};
  EnumChildWindows(window, ReadChild, reinterpret_cast<LPARAM>(&box));
  // Taken before the box is added, so the first box gets action 0. With two actions, the third box
  // has index 2 and gets the default button.
  const std::size_t index = self->FBoxes.size();
  self->FBoxes.push_back(box);
  if (index < self->FActions.size())
    self->FActions[index](window);
  else
    Press(GetDlgItem(window, IDOK) ? IDOK : IDCANCEL)(window);
  if (self->OnAnswered) self->OnAnswered();
  return TRUE;
}
