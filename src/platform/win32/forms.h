// A top-level window holding controls, with the system's dialog
// navigation: Tab and Shift+Tab walk the tab order (selecting an edit's
// text), Escape clicks the cancel button, Enter clicks the focused button.
#pragma once
#include "scoped.h"
#include "wincontrol.h"

#include <functional>
#include <string>

#include "msgdlg.h"

class TButton;

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  // Outer size as designed for a screen of 96 DPI, placed at the centre of
  // the screen. It is also the smallest size the user can give the form.
  void SetCenteredSize(int width, int height);
  // The same for the size of the client area.
  void SetCenteredClientSize(int width, int height);

  // Forms are laid out for 96 DPI. Scaling moves and sizes every control,
  // the font and the form for the screen's DPI (the form's monitor's), and
  // again whenever the form moves onto a monitor of another DPI.
  void ScaleToScreen();
  int PixelsPerInch() const { return FDpi; }
  // Scaled to another DPI (after the controls, before the form is placed).
  std::function<void()> OnAfterDpiChanged;
  // A fixed dialog frame with a caption but no title-bar buttons.
  void SetDialogBorder();

  // The font of the form and every control on it, its height in pixels at
  // 96 DPI. A face the system does not have is replaced by one of the same
  // character set.
  void SetFont(const std::string& face, int height, BYTE charSet);
  HFONT FontHandle() const {
    return FFont ? static_cast<HFONT>(FFont.get())
                 : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }

  void Show();
  void Hide() { ShowWindow(Handle(), SW_HIDE); }
  // Hides the form; closing the application's main form ends the program.
  void Close();

  // The control that has, or had last, the focus on this form; it gets
  // the focus back whenever the form becomes active.
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* control);

  // The button that Escape clicks.
  TButton* CancelButton = nullptr;
  // F1 pressed wherever the focus is on the form.
  std::function<void()> OnHelp;
  // The button that Enter clicks when the focus is on no other button.
  TButton* DefaultButton = nullptr;

  // Shows the form with the program's other windows disabled until
  // ModalResult is set (a button's ModalResult, or closing: Cancel).
  TModalResult ShowModal();
  TModalResult ModalResult = mrNone;

  // Focuses the control that Tab (or Shift+Tab) would go to from current.
  void SelectNext(TWinControl* current, bool forward = true);

  void ControlFocused(TWinControl* control);
  // Places the controls that follow the form's size.
  void Realign();

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ScaleTo(int dpi);
  void MakeFont();
  // The outer size around the client size designed, at the form's DPI.
  SIZE OuterSize() const;

  ScopedGdiObject FFont;  // none: the system's dialog font
  std::wstring FFontFace;
  int FFontHeight = 0;  // at 96 DPI
  BYTE FFontCharSet = DEFAULT_CHARSET;
  int FDpi = 96;
  SIZE FDesignClient{0, 0};  // at 96 DPI
  TWinControl* FActiveControl = nullptr;
  bool FModal = false;
};
