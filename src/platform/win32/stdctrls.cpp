/*
 * Wraps the system's button, edit and static controls as TWinControl classes. Each constructor
 * creates the window; Command turns the system's click notifications into Click or SetChecked, and
 * WndProc changes single messages and leaves the rest to TWinControl. Check marks, styles and
 * fonts are read back from the window itself, so measuring uses the font the control has at that
 * moment.
 */
#include "stdctrls.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>

#include "forms.h"
#include "menus.h"
#include "pathtext.h"
#include "platform/filename.h"
#include "scoped.h"

namespace {
// Only measures, as DT_CALCRECT draws nothing. A DC from GetDC does not come with the control's
// font, so it is selected first; being declared last, the selection is undone before the DC goes
// back.
RECT CaptionExtent(HWND control, const std::wstring& text) {
  ScopedWindowDC dc(control);
  ScopedSelect font(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT r{0, 0, 0, 0};
  DrawTextW(dc.get(), text.c_str(), int(text.size()), &r,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  return r;
}
}  // namespace

TButton::TButton(TWinControl* parent) : TWinControl(parent) {
  CreateHandle(WC_BUTTONW, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
}

// OnClick runs before ModalResult is read, so a change the handler makes to it still counts. A
// result other than mrNone also replaces one the handler gave the form.
void TButton::Click() {
  if (OnClick) OnClick();
  if (ModalResult != mrNone)
    if (TForm* form = Form()) form->ModalResult = ModalResult;
}

void TButton::SetDefault() {
  // This changes only the look; the form finds the button for Enter through its DefaultButton.
  SendMessageW(Handle(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  if (TForm* form = Form()) form->DefaultButton = this;
}

void TButton::Command(WORD notifyCode) {
  if (notifyCode == BN_CLICKED) Click();
}

TCheckBox::TCheckBox(TWinControl* parent) : TWinControl(parent) {
  CreateHandle(WC_BUTTONW, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX);
}

bool TCheckBox::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// BM_SETCHECK sends no BN_CLICKED, so Click is called here and code and user have the same effect.
// Setting the present state again does nothing, which also stops a handler that sets it once more.
void TCheckBox::SetChecked(bool checked) {
  if (checked == Checked()) return;
  SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  Click();
}

void TCheckBox::Command(WORD notifyCode) {
  // BS_AUTOCHECKBOX has already switched the mark by now, so Checked gives the new state during
  // Click.
  if (notifyCode == BN_CLICKED) Click();
}

// The system draws the focus rectangle around the caption; a box without one gets it here, around
// its whole client area.
LRESULT TCheckBox::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const bool bare = GetWindowTextLengthW(Handle()) == 0;
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_UPDATEUISTATE: {
      const LRESULT result = TWinControl::WndProc(message, wParam, lParam);
      // The rectangle is painted only in WM_PAINT, so a change of focus or of the keyboard cues
      // must ask for a repaint, with the background erased to remove the old one.
      if (bare && Handle()) InvalidateRect(Handle(), nullptr, TRUE);
      return result;
    }
    case WM_PAINT: {
      const LRESULT result = TWinControl::WndProc(message, wParam, lParam);
      const bool cuesHidden = SendMessageW(Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS;
      // Drawn after the system's painting, which would otherwise cover it.
      if (bare && Focused() && !cuesHidden) {
        ScopedWindowDC dc(Handle());
        RECT r;
        GetClientRect(Handle(), &r);
        DrawFocusRect(dc.get(), &r);
      }
      return result;
    }
  }
  return TWinControl::WndProc(message, wParam, lParam);
}

TRadioButton::TRadioButton(TWinControl* parent) : TWinControl(parent) {
  // BS_RADIOBUTTON, unlike the automatic kind, does not check itself on a click; Command does it
  // through SetChecked.
  CreateHandle(WC_BUTTONW, WS_VISIBLE | BS_RADIOBUTTON | WS_TABSTOP);
}

// The group is every radio button with the same parent, this one included, in the order of the
// parent's controls. Two independent groups therefore need two parents.
std::vector<TRadioButton*> TRadioButton::Siblings() const {
  std::vector<TRadioButton*> buttons;
  for (TWinControl* control : Parent()->Controls())
    if (auto* button = dynamic_cast<TRadioButton*>(control)) buttons.push_back(button);
  return buttons;
}

bool TRadioButton::Checked() const {
  return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Checking one clears the others and moves the tab stop to it. Unchecking touches only this
// button, so a group can be left with none checked.
void TRadioButton::SetChecked(bool checked) {
  SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  if (!checked) return;
  // Tab stops at the chosen one only.
  for (TRadioButton* other : Siblings()) {
    if (other != this) SendMessageW(other->Handle(), BM_SETCHECK, BST_UNCHECKED, 0);
    const LONG style = GetWindowLongW(other->Handle(), GWL_STYLE);
    SetWindowLongW(other->Handle(), GWL_STYLE,
                   other == this ? style | WS_TABSTOP : style & ~LONG(WS_TABSTOP));
  }
}

LRESULT TRadioButton::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Claims the arrow keys, which dialog navigation would otherwise use itself.
    case WM_GETDLGCODE: return TWinControl::WndProc(message, wParam, lParam) | DLGC_WANTARROWS;
    case WM_KEYDOWN:
      if (wParam == VK_LEFT || wParam == VK_UP || wParam == VK_RIGHT || wParam == VK_DOWN) {
        const std::vector<TRadioButton*> buttons = Siblings();
        const std::ptrdiff_t count = std::ptrdiff_t(buttons.size());
        const std::ptrdiff_t at = std::find(buttons.begin(), buttons.end(), this) - buttons.begin();
        // Going back is count - 1 steps forward, so the index never turns negative: with three
        // buttons, Left on the first gives (0 + 2) % 3 = 2, the last, and Right on the last gives
        // (2 + 1) % 3 = 0.
        const std::ptrdiff_t step = wParam == VK_LEFT || wParam == VK_UP ? count - 1 : 1;
        TRadioButton* next = buttons[std::size_t((at + step) % count)];
        next->SetFocus();
        next->SetChecked(true);
        return 0;
      }
      break;
  }
  return TWinControl::WndProc(message, wParam, lParam);
}

// A click, or Space.
void TRadioButton::Command(WORD notifyCode) {
  if (notifyCode == BN_CLICKED) SetChecked(true);
}

TEdit::TEdit(TWinControl* parent, bool multiLine) : TWinControl(parent) {
  // Without ES_AUTOHSCROLL the multi-line kind wraps its lines at the edge, and ES_WANTRETURN
  // makes Enter a new line in a dialog.
  CreateHandle(
      WC_EDITW,
      WS_VISIBLE | WS_TABSTOP |
          (multiLine ? ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL : ES_AUTOHSCROLL),
      WS_EX_CLIENTEDGE);
}

HACCEL TEdit::ShortCuts() const { return ShortCutMenu ? ShortCutMenu->ShortCuts() : nullptr; }

LRESULT TEdit::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // HIWORD 1: from the accelerator table.
  if (ShortCutMenu && message == WM_COMMAND && HIWORD(wParam) == 1 && lParam == 0) {
    // A control's own notification carries its window in lParam, so the zero tells the two apart.
    ShortCutMenu->ShortCutPressed(LOWORD(wParam));
    return 0;
  }
  // GetKeyState is negative while the button is down: a mouse click keeps the caret where it
  // lands, any other way in selects all. The selection follows the edit's own focus handling.
  if (message == WM_SETFOCUS && GetKeyState(VK_LBUTTON) >= 0) {
    const LRESULT result = TWinControl::WndProc(message, wParam, lParam);
    SendMessageW(Handle(), EM_SETSEL, 0, -1);
    return result;
  }
  return TWinControl::WndProc(message, wParam, lParam);
}

int TEdit::WidthFor(const std::string& text) const {
  const RECT extent = CaptionExtent(Handle(), Utf8ToWide(text));
  RECT area;  // where the text goes: inside the frame and the margins
  SendMessageW(Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
  // Text width plus what frame and margins take now: an edit 100 wide with a text area of 90 needs
  // 60 for a text of 50.
  return extent.right - extent.left + Width() - (area.right - area.left);
}

TLabel::TLabel(TWinControl* parent) : TWinControl(parent) {
  CreateHandle(WC_STATICW, WS_VISIBLE | SS_LEFT);
}

void TLabel::SetAlignment(TAlignment alignment) {
  // SS_LEFT is zero, so the old alignment bits must be cleared first; adding it alone would leave
  // a centred label centred.
  LONG style = GetWindowLongW(Handle(), GWL_STYLE) & ~LONG(SS_TYPEMASK);
  style |= alignment == TAlignment::taCenter ? SS_CENTER : SS_LEFT;
  SetWindowLongW(Handle(), GWL_STYLE, style);
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TLabel::AutoSize() {
  const RECT r = CaptionExtent(Handle(), Utf8ToWide(Caption()));
  SetBounds(Left(), Top(), r.right - r.left, r.bottom - r.top);
}

int TLabel::TextWidth() const {
  const RECT r = CaptionExtent(Handle(), Utf8ToWide(Caption()));
  return r.right - r.left;
}

// The text is shortened for the present width and font, so a change of either needs a new call
// with the full path.
void TLabel::SetPathCaption(const std::string& path) {
  std::wstring text = Utf8ToWide(path);
  text.resize(std::max<std::size_t>(text.size() + 1, MAX_PATH));  // the call's minimum
  {
    ScopedWindowDC dc(Handle());
    ScopedSelect font(dc.get(),
                      reinterpret_cast<HGDIOBJ>(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
    PathCompactPathW(dc.get(), &text[0], UINT(Width()));
  }
  // Passed as c_str, so the text ends at its first zero and the padding stays out.
  SetWindowTextW(Handle(), text.c_str());
}

TGroupBox::TGroupBox(TWinControl* parent) : TWinControl(parent) {
  // WS_EX_CONTROLPARENT lets Tab reach the controls inside; WS_CLIPCHILDREN keeps the background
  // fill in WndProc off them.
  CreateHandle(WC_BUTTONW, WS_VISIBLE | WS_CLIPCHILDREN | BS_GROUPBOX, WS_EX_CONTROLPARENT);
}

RECT TGroupBox::CaptionArea() const {
  RECT client;
  GetClientRect(Handle(), &client);
  HDC dc = GetDC(Handle());
  const HGDIOBJ font = SelectObject(dc, HGDIOBJ(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, font);
  ReleaseDC(Handle(), dc);
  // About where the system puts it, for any font and DPI.
  const int margin = metrics.tmAveCharWidth + 2;
  // The right side never lies left of the margin: with a margin of 8, a client width of 200 gives
  // 8 to 192, and a width of 10 gives an empty area at 8.
  return {margin, 0, std::max(margin, int(client.right) - margin), metrics.tmHeight};
}

// Fits the caption just as WM_PAINT does, so the answer matches what is on screen.
std::string TGroupBox::ShownCaption() const {
  if (!FPathCaption) return Caption();
  const std::wstring caption = Utf8ToWide(Caption());
  const RECT area = CaptionArea();
  return WideToUtf8(PathFitted(Handle(), caption, area.right - area.left));
}

LRESULT TGroupBox::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT && FPathCaption) {
    // The system draws the caption cut at its end; a shortened one goes over it.
    const LRESULT painted = TWinControl::WndProc(message, wParam, lParam);
    const std::wstring caption = Utf8ToWide(Caption());
    const RECT area = CaptionArea();
    const std::wstring shown = PathFitted(Handle(), caption, area.right - area.left);
    // When the whole caption fits, the system's drawing stands.
    if (shown != caption) {
      HDC dc = GetDC(Handle());
      const HGDIOBJ font = SelectObject(dc, HGDIOBJ(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
      // All of the system's caption goes: it reaches the box's side.
      RECT client;
      GetClientRect(Handle(), &client);
      RECT behind = area;
      // Starts a little before the text, leaving a gap between the frame line and the first
      // letter.
      behind.left -= 2;
      behind.right = client.right;
      FillRect(dc, &behind, GetSysColorBrush(COLOR_BTNFACE));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(IsWindowEnabled(Handle()) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
      RECT text = area;
      DrawTextW(dc, shown.c_str(), int(shown.size()), &text, DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, font);
      ReleaseDC(Handle(), dc);
    }
    return painted;
  }
  if (message == WM_ERASEBKGND) {
    // The system's group box leaves its inside to the parent, which clips
    // its children and so never paints there.
    RECT r;
    GetClientRect(Handle(), &r);
    FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
    // Nonzero tells the system that the background is done.
    return 1;
  }
  return TWinControl::WndProc(message, wParam, lParam);
}
