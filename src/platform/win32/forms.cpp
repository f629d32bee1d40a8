/*
 * Runs a top-level window: its size and font at the current DPI, its focus and keys, and its modal
 * loop. The client size and font height are kept at 96 DPI and multiplied afresh when needed,
 * while the child controls are scaled from the last DPI to the new one. WndProc ties this
 * together: a new size leads to Realign, the smallest size comes from OuterSize, and activation
 * restores FActiveControl. Closing goes through Close, which for a modal form only sets
 * ModalResult and lets the loop in ShowModal finish.
 */
#include "forms.h"

#include <algorithm>

#include "fonts.h"
#include "messages.h"
#include "platform/application.h"
#include "platform/filename.h"
#include "stdctrls.h"

namespace {
// The program's first icon, at the size the system asks for; none when
// the program has no icon. Loaded once, kept for the program's life.
HICON ProgramIcon(int sizeMetric) {
  const int size = GetSystemMetrics(sizeMetric);
  return static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
}
}  // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner) {
  CreateHandle(RegisterControlClass(L"KivotraForm"), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);
  static const HICON big = ProgramIcon(SM_CXICON), small = ProgramIcon(SM_CXSMICON);
  if (big) SendMessageW(Handle(), WM_SETICON, ICON_BIG, LPARAM(big));
  if (small) SendMessageW(Handle(), WM_SETICON, ICON_SMALL, LPARAM(small));
}

TForm::~TForm() { FActiveControl = nullptr; }

namespace {

// The window frame's sizes at a DPI, where the system can say them for
// any DPI (Windows 10 and later); otherwise at the system's.
RECT Frame(HWND window, int dpi) {
  using ForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  // Looked up at run time, since a direct import would keep the program from starting on a Windows
  // whose user32.dll lacks the function.
  static const auto forDpi = reinterpret_cast<ForDpi>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  const auto style = DWORD(GetWindowLongW(window, GWL_STYLE));
  const auto exStyle = DWORD(GetWindowLongW(window, GWL_EXSTYLE));
  // Grown from an empty client rectangle, r becomes the frame alone: left and top turn negative,
  // so right - left is both side borders together.
  RECT r{0, 0, 0, 0};
  if (!forDpi || !forDpi(&r, style, FALSE, exStyle, UINT(dpi)))
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
  return r;
}

int ScreenDpiOf(HWND window) {
  using ForWindow = UINT(WINAPI*)(HWND);
  static const auto forWindow = reinterpret_cast<ForWindow>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (forWindow)
    if (const UINT dpi = forWindow(window)) return int(dpi);
  ScopedWindowDC screen(nullptr);
  return GetDeviceCaps(screen.get(), LOGPIXELSY);
}

}  // namespace

// A designed client width of 400 at 144 DPI gives 600 plus the width of the frame.
SIZE TForm::OuterSize() const {
  const RECT frame = Frame(Handle(), FDpi);
  return {MulDiv(FDesignClient.cx, FDpi, 96) + frame.right - frame.left,
          MulDiv(FDesignClient.cy, FDpi, 96) + frame.bottom - frame.top};
}

void TForm::SetCenteredSize(int width, int height) {
  // The size given is meant for 96 DPI, so the frame taken off it is too; OuterSize later adds the
  // frame for FDpi.
  const RECT frame = Frame(Handle(), 96);
  SetCenteredClientSize(width - (frame.right - frame.left), height - (frame.bottom - frame.top));
}

void TForm::SetCenteredClientSize(int width, int height) {
  // Stored before SetBounds, whose WM_WINDOWPOSCHANGING would otherwise hold the form to the old
  // smallest size.
  FDesignClient = {width, height};
  const SIZE outer = OuterSize();
  SetBounds((GetSystemMetrics(SM_CXSCREEN) - outer.cx) / 2,
            (GetSystemMetrics(SM_CYSCREEN) - outer.cy) / 2, outer.cx, outer.cy);
}

void TForm::ScaleToScreen() {
  ScaleTo(ScreenDpiOf(Handle()));
  SetCenteredClientSize(FDesignClient.cx, FDesignClient.cy);
}

void TForm::ScaleTo(int dpi) {
  if (dpi <= 0 || dpi == FDpi) return;
  const int from = FDpi;
  FDpi = dpi;
  MakeFont();
  for (TWinControl* child : Controls()) child->ChangeScale(dpi, from);
  if (OnAfterDpiChanged) OnAfterDpiChanged();
}

// The outer size stays while the frame changes, so size the form after this call. The new style
// lacks WS_VISIBLE, so call it before Show.
void TForm::SetDialogBorder() {
  SetWindowLongW(Handle(), GWL_STYLE, WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN);
  SetWindowLongW(Handle(), GWL_EXSTYLE, WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT);
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

namespace {
BOOL CALLBACK SetChildFont(HWND child, LPARAM font) {
  SendMessageW(child, WM_SETFONT, WPARAM(font), TRUE);
  return TRUE;
}
}  // namespace

void TForm::SetFont(const std::string& face, int height, BYTE charSet) {
  FFontFace = InstalledFace(Utf8ToWide(face), charSet);
  FFontHeight = height;
  FFontCharSet = charSet;
  MakeFont();
}

void TForm::MakeFont() {
  // Until SetFont has named a face, a change of DPI leaves the controls with the font they have.
  if (FFontFace.empty()) return;
  // MulDiv keeps the sign: -12 at 144 DPI becomes -18, which CreateFontW reads as a character
  // height, while 18 would be a cell height.
  HFONT font = CreateFontW(MulDiv(FFontHeight, FDpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           FFontCharSet, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, FFontFace.c_str());
  if (!font) return;
  ScopedGdiObject old(FFont.release());  // freed once no control uses it
  FFont.reset(font);
  EnumChildWindows(Handle(), SetChildFont, LPARAM(FontHandle()));
}

void TForm::Show() {
  ShowWindow(Handle(), SW_SHOW);
  SetForegroundWindow(Handle());
  UpdateWindow(Handle());
}

namespace {
// Windows already disabled are not listed. A modal form opened from another one therefore does not
// enable, when it ends, what the outer one had disabled.
BOOL CALLBACK DisableOther(HWND window, LPARAM list) {
  auto& disabled = *reinterpret_cast<std::vector<HWND>*>(list);
  if (window != disabled.front() && IsWindowVisible(window) && IsWindowEnabled(window)) {
    disabled.push_back(window);
    EnableWindow(window, FALSE);
  }
  return TRUE;
}
}  // namespace

TModalResult TForm::ShowModal() {
  // The first entry is this form, which stays enabled.
  std::vector<HWND> disabled{Handle()};
  HWND previous = GetActiveWindow();
  EnumThreadWindows(GetCurrentThreadId(), DisableOther, LPARAM(&disabled));
  // Reset before Show, so that a result left from an earlier run does not end the loop at once.
  ModalResult = mrNone;
  FModal = true;
  Show();
  MSG msg;
  while (ModalResult == mrNone) {
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
      PostQuitMessage(int(msg.wParam));  // the loop outside ends too
      ModalResult = mrCancel;
      break;
    }
    PumpMessage(msg);
  }
  FModal = false;
  // Enabled before the form hides, because Windows passes over disabled windows when it looks for
  // the next one to activate.
  for (std::size_t i = 1; i < disabled.size(); ++i) EnableWindow(disabled[i], TRUE);
  // Activate the owner before hiding, so that the focus does not wander
  // to another program.
  if (previous && IsWindow(previous)) SetActiveWindow(previous);
  Hide();
  return ModalResult;
}

void TForm::Close() {
  // Hiding is left to ShowModal, which must first enable the other windows.
  if (FModal)
    ModalResult = mrCancel;
  else if (Application->MainForm == this)
    Application->Terminate();
  else
    Hide();
}

// While the form is not active the control is only remembered; WM_ACTIVATE gives it the focus
// later.
void TForm::SetActiveControl(TWinControl* control) {
  FActiveControl = control;
  if (control && GetActiveWindow() == Handle() && control->CanFocus()) control->SetFocus();
}

void TForm::ControlFocused(TWinControl* control) {
  // The form itself is not recorded, or focus passing through it would erase the control to return
  // to.
  if (control != this) FActiveControl = control;
}

void TForm::SelectNext(TWinControl* current, bool forward) {
  HWND from = current && current != this ? current->Handle() : nullptr;
  // The last argument asks for the previous control, hence the negation.
  HWND next = GetNextDlgTabItem(Handle(), from, !forward);
  if (!next || next == from) return;
  // As the dialog navigation does it: typing then replaces the text.
  if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
    SendMessageW(next, EM_SETSEL, 0, -1);
  ::SetFocus(next);
}

void TForm::Realign() {
  RECT client;
  GetClientRect(Handle(), &client);
  int bottom = client.bottom;
  // Bottom controls stack upwards in the order of Controls: in a client area 300 high, heights of
  // 20 and 30 give tops of 280 and 250. The others get the whole client size, not what is left
  // above the stack.
  for (TWinControl* child : Controls()) {
    if (child->Align() != TAlign::alBottom) {
      child->FollowAnchors(client.right, client.bottom);
      continue;
    }
    const int height = child->Height();
    bottom -= height;
    child->SetBounds(0, bottom, client.right, height);
  }
}

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE: Close(); return 0;
    case WM_SIZE:
      // Minimised, the client area is empty: nothing is to follow it.
      if (wParam != SIZE_MINIMIZED) Realign();
      break;
    case WM_GETMINMAXINFO:
      if (FDesignClient.cx > 0) {
        const SIZE outer = OuterSize();
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {outer.cx, outer.cy};
        return 0;
      }
      break;
    case WM_WINDOWPOSCHANGING: {
      // Whoever sizes the form, it keeps every control whole.
      auto& pos = *reinterpret_cast<WINDOWPOS*>(lParam);
      // With SWP_NOSIZE the sizes in pos carry no meaning, and a minimised window must be allowed
      // to stay below the minimum.
      if (FDesignClient.cx > 0 && !(pos.flags & SWP_NOSIZE) && !IsIconic(Handle())) {
        const SIZE outer = OuterSize();
        pos.cx = std::max(pos.cx, int(outer.cx));
        pos.cy = std::max(pos.cy, int(outer.cy));
      }
      break;
    }
    case 0x02E0: {  // WM_DPICHANGED: moved onto a monitor of another DPI
      // Must come before SetWindowPos: going from 144 to 96 DPI, the smallest size would still be
      // the one for 144 and would stop the form from shrinking to the rectangle Windows suggests.
      ScaleTo(LOWORD(wParam));
      const RECT& r = *reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(Handle(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    // A control's notification has its window in lParam and an accelerator has 1 in the high word,
    // so the test below turns both away.
    case WM_COMMAND:
      // The dialog navigation's Escape and Enter.
      if (lParam == 0 && HIWORD(wParam) == 0) {
        if (LOWORD(wParam) == IDCANCEL && CancelButton && CancelButton->CanFocus()) {
          CancelButton->Click();
          return 0;
        }
        if (LOWORD(wParam) == IDOK) {
          if (auto* button = dynamic_cast<TButton*>(FromHandle(GetFocus())))
            button->Click();
          else if (DefaultButton && DefaultButton->CanFocus())
            DefaultButton->Click();
          return 0;
        }
      }
      break;
    // A nonzero high word means the window is minimised. Returning 0 keeps the default handling
    // from putting the focus on the form itself.
    case WM_ACTIVATE:
      // Give the focus back to the control that had it, as a dialog does.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
        if (FActiveControl && FActiveControl->CanFocus())
          FActiveControl->SetFocus();
        else
          SelectNext(nullptr);
        return 0;
      }
      break;
    case WM_SETFOCUS:
      if (FActiveControl && FActiveControl->CanFocus()) {
        FActiveControl->SetFocus();
        return 0;
      }
      break;
  }
  return TWinControl::WndProc(message, wParam, lParam);
}
