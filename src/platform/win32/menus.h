// Pop-up menus whose items carry keyboard shortcuts.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "scoped.h"

// A virtual key in the low byte with the modifier flags above it.
using TShortCut = unsigned short;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

// As a menu shows it: "Ins", "Del", "Ctrl+X".
std::string ShortCutToText(TShortCut shortCut);

class TPopupMenu;

class TMenuItem : public TComponent {
 public:
  const std::string& Caption() const { return FCaption; }
  TShortCut ShortCut() const { return FShortCut; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);

  std::function<void()> OnClick;
  void Click() {
    if (OnClick) OnClick();
  }

 private:
  friend class TPopupMenu;
  TMenuItem(TPopupMenu* menu, UINT id, const std::string& caption, TShortCut shortCut);

  TPopupMenu& FMenu;
  UINT FId;
  std::string FCaption;  // UTF-8
  TShortCut FShortCut;
  bool FEnabled = true;
};

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;

  // An item at the end, enabled; the caption "-" makes a separator.
  TMenuItem* Add(const std::string& caption, TShortCut shortCut = 0);
  const std::vector<TMenuItem*>& Items() const { return FItems; }
  HMENU Handle() const { return FHandle.get(); }

  // Runs when the menu is about to open, and before a shortcut acts, so
  // the items' enabled states are current either way.
  std::function<void()> OnPopup;
  // Opens the menu at a screen position and clicks the item chosen.
  void Popup(HWND owner, int x, int y);

  // The items' shortcuts as an accelerator table; each gives WM_COMMAND
  // with the item's id.
  HACCEL ShortCuts() const { return FShortCuts.get(); }
  // A shortcut of the table pressed: clicks its item when enabled. The
  // key is taken either way.
  void ShortCutPressed(UINT id);

 private:
  ScopedMenu FHandle;
  ScopedAccelerators FShortCuts;
  std::vector<TMenuItem*> FItems;
};
