/*
 * Builds pop-up menus and turns a chosen entry or a pressed shortcut into a click on its
 * TMenuItem. An item's id is its position in FItems plus one, and both ways in check that range
 * before indexing. Items are only ever appended, so an id stays valid as the menu grows.
 */
#include "menus.h"

#include "platform/filename.h"

std::string ShortCutToText(TShortCut shortCut) {
  // Virtual key codes of letters and digits equal their ASCII codes: 0x4058 is scCtrl with 0x58,
  // shown as "Ctrl+X".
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
    : TComponent(menu), FMenu(*menu), FId(id), FCaption(caption), FShortCut(shortCut) {}

void TMenuItem::SetEnabled(bool enabled) {
  FEnabled = enabled;
  EnableMenuItem(FMenu.Handle(), FId, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), FHandle(CreatePopupMenu()) {}

TPopupMenu::~TPopupMenu() = default;

TMenuItem* TPopupMenu::Add(const std::string& caption, TShortCut shortCut) {
  // Separators use up an id as well, which keeps ids in step with FItems.
  const UINT id = UINT(FItems.size()) + 1;  // 0 is "nothing chosen"
  auto* item = new TMenuItem(this, id, caption, shortCut);
  FItems.push_back(item);
  if (caption == "-") {
    AppendMenuW(Handle(), MF_SEPARATOR, 0, nullptr);
  } else {
    std::string text = caption;
    if (shortCut) text += "\t" + ShortCutToText(shortCut);
    AppendMenuW(Handle(), MF_STRING, id, Utf8ToWide(text).c_str());
  }
  if (shortCut) {
    // The table is rebuilt from all items, so a handle taken from ShortCuts earlier is out of
    // date.
    std::vector<ACCEL> keys;
    for (const TMenuItem* each : FItems) {
      const TShortCut s = each->ShortCut();
      if (!s) continue;
      BYTE flags = FVIRTKEY;
      if (s & scShift) flags |= FSHIFT;
      if (s & scCtrl) flags |= FCONTROL;
      if (s & scAlt) flags |= FALT;
      keys.push_back(ACCEL{flags, WORD(s & 0xFF), WORD(each->FId)});
    }
    FShortCuts.reset(CreateAcceleratorTableW(keys.data(), int(keys.size())));
  }
  return item;
}

void TPopupMenu::Popup(HWND owner, int x, int y) {
  if (OnPopup) OnPopup();
  // TPM_RETURNCMD gives the id, or 0 when the menu is dismissed; TPM_NONOTIFY keeps messages about
  // the menu from the owner.
  const UINT id = UINT(TrackPopupMenu(Handle(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, x,
                                      y, 0, owner, nullptr));
  if (id >= 1 && id <= FItems.size()) FItems[id - 1]->Click();
}

void TPopupMenu::ShortCutPressed(UINT id) {
  if (id < 1 || id > FItems.size()) return;
  if (OnPopup) OnPopup();
  // Asked after OnPopup, which may have just changed it.
  if (TMenuItem* item = FItems[id - 1]; item->Enabled()) item->Click();
}
