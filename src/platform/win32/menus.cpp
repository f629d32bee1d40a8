#include "menus.h"

#include "text.h"

TShortCut ShortCutOfKey(WORD virtualKey) {
  TShortCut shortCut = TShortCut(virtualKey & 0xFF);
  if (GetKeyState(VK_SHIFT) < 0) shortCut |= scShift;
  if (GetKeyState(VK_CONTROL) < 0) shortCut |= scCtrl;
  if (GetKeyState(VK_MENU) < 0) shortCut |= scAlt;
  return shortCut;
}

std::string ShortCutToText(TShortCut shortCut) {
  const unsigned key = shortCut & 0xFF;
  std::string name;
  if (key == VK_INSERT)
    name = "Ins";
  else if (key == VK_DELETE)
    name = "Del";
  else if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
    name = std::string(1, char(key));
  else
    return "";
  std::string text;
  if (shortCut & scShift) text += "Shift+";
  if (shortCut & scCtrl) text += "Ctrl+";
  if (shortCut & scAlt) text += "Alt+";
  return text + name;
}

TMenuItem::TMenuItem(TPopupMenu* menu, UINT id, const std::string& caption, TShortCut shortCut)
    : TComponent(menu), menu_(*menu), id_(id), caption_(caption), shortCut_(shortCut) {}

void TMenuItem::SetEnabled(bool enabled) {
  enabled_ = enabled;
  EnableMenuItem(menu_.Handle(), id_, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), handle_(CreatePopupMenu()) {}

TPopupMenu::~TPopupMenu() { DestroyMenu(handle_); }

TMenuItem* TPopupMenu::Add(const std::string& caption, TShortCut shortCut) {
  const UINT id = UINT(items_.size()) + 1;  // 0 is "nothing chosen"
  auto* item = new TMenuItem(this, id, caption, shortCut);
  items_.push_back(item);
  if (caption == "-") {
    AppendMenuW(handle_, MF_SEPARATOR, 0, nullptr);
  } else {
    std::string text = caption;
    if (shortCut) text += "\t" + ShortCutToText(shortCut);
    AppendMenuW(handle_, MF_STRING, id, Utf8ToWide(text).c_str());
  }
  return item;
}

void TPopupMenu::Popup(HWND owner, int x, int y) {
  if (OnPopup) OnPopup();
  const UINT id = UINT(TrackPopupMenu(handle_, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, x, y, 0,
                                      owner, nullptr));
  if (id >= 1 && id <= items_.size()) items_[id - 1]->Click();
}

bool TPopupMenu::IsShortCut(TShortCut shortCut) {
  if (!shortCut) return false;
  for (TMenuItem* item : items_) {
    if (item->ShortCut() != shortCut) continue;
    if (item->Enabled()) item->Click();
    return true;
  }
  return false;
}
