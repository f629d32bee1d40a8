// The standard controls: button, check box, radio button, edit, label,
// group box.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "msgdlg.h"
#include "wincontrol.h"

class TButton : public TWinControl {
 public:
  explicit TButton(TWinControl* parent);
  std::function<void()> OnClick;
  // Set on the button's form after OnClick; a modal form closes with it.
  TModalResult ModalResult = mrNone;
  void Click();
  // Made its form's default button, drawn as one.
  void SetDefault();

 protected:
  void Command(WORD notifyCode) override;
};

class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TWinControl* parent);
  bool Checked() const;
  // A change of state clicks the box, as the user would.
  void SetChecked(bool checked);
  std::function<void()> OnClick;
  void Click() {
    if (OnClick) OnClick();
  }

 protected:
  void Command(WORD notifyCode) override;
  // A box without a caption has no text for the system to frame when it
  // has the focus: it frames the box itself.
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// One of the buttons of its parent of which one is chosen. Tab comes to
// the chosen one; the arrow keys choose the one before or after it.
class TRadioButton : public TWinControl {
 public:
  explicit TRadioButton(TWinControl* parent);
  bool Checked() const;
  // Checking one unchecks the others.
  void SetChecked(bool checked);

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Command(WORD notifyCode) override;

 private:
  std::vector<TRadioButton*> Siblings() const;
};

class TPopupMenu;

class TEdit : public TWinControl {
 public:
  // `multiLine`: lines of text, Enter starting a new one.
  explicit TEdit(TWinControl* parent, bool multiLine = false);
  std::string Text() const { return Caption(); }
  void SetText(const std::string& text) { SetCaption(text); }
  // The outer width at which text shows whole, in the edit's font, with
  // its margins and frame.
  int WidthFor(const std::string& text) const;
  // A menu whose shortcuts work while the edit has the focus.
  TPopupMenu* ShortCutMenu = nullptr;
  HACCEL ShortCuts() const override;

 protected:
  // Focus that comes by key (Tab, Enter, a form becoming active) selects
  // the whole text, so typing replaces it; a click places the caret.
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

enum class TAlignment { taLeftJustify, taCenter };

class TLabel : public TWinControl {
 public:
  explicit TLabel(TWinControl* parent);
  void SetAlignment(TAlignment alignment);
  // Resizes the label to its caption in its font, keeping its top-left.
  void AutoSize();
  // Width of the caption in the label's font.
  int TextWidth() const;
  // Shows a path, shortened with "..." in the middle (the end kept) when
  // it is wider than the label.
  void SetPathCaption(const std::string& path);
};

class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TWinControl* parent);
  // A caption that is a file name gives way in its folder part (pathtext.h)
  // where the box is too narrow for it.
  void SetPathCaption(bool path) { FPathCaption = path; }
  // The caption as the box shows it.
  std::string ShownCaption() const;

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Where the caption goes: the box's top edge between its margins.
  RECT CaptionArea() const;
  bool FPathCaption = false;
};
