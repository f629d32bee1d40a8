#include "forms.h"

#include "fonts.h"
#include "messages.h"
#include "platform/application.h"
#include "platform/filename.h"
#include "stdctrls.h"

TForm::TForm(TComponent* owner) : TWinControl(owner) {
  CreateHandle(RegisterControlClass(L"KivotraForm"), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);
}

TForm::~TForm() { activeControl_ = nullptr; }

void TForm::SetCenteredSize(int width, int height) {
  SetBounds((GetSystemMetrics(SM_CXSCREEN) - width) / 2,
            (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height);
}

void TForm::SetCenteredClientSize(int width, int height) {
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, DWORD(GetWindowLongW(Handle(), GWL_STYLE)), FALSE,
                     DWORD(GetWindowLongW(Handle(), GWL_EXSTYLE)));
  SetCenteredSize(r.right - r.left, r.bottom - r.top);
}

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
  const std::wstring installed = InstalledFace(Utf8ToWide(face), charSet);
  HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, charSet,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, installed.c_str());
  if (!font) return;
  font_.reset(font);
  EnumChildWindows(Handle(), SetChildFont, LPARAM(FontHandle()));
}

void TForm::Show() {
  ShowWindow(Handle(), SW_SHOW);
  SetForegroundWindow(Handle());
  UpdateWindow(Handle());
}

namespace {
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
  ModalResult = mrNone;
  modal_ = true;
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
  modal_ = false;
  for (std::size_t i = 1; i < disabled.size(); ++i) EnableWindow(disabled[i], TRUE);
  // Activate the owner before hiding, so that the focus does not wander
  // to another program.
  if (previous && IsWindow(previous)) SetActiveWindow(previous);
  Hide();
  return ModalResult;
}

void TForm::Close() {
  if (modal_)
    ModalResult = mrCancel;
  else if (Application->MainForm == this)
    Application->Terminate();
  else
    Hide();
}

void TForm::SetActiveControl(TWinControl* control) {
  activeControl_ = control;
  if (control && GetActiveWindow() == Handle() && control->CanFocus()) control->SetFocus();
}

void TForm::ControlFocused(TWinControl* control) {
  if (control != this) activeControl_ = control;
}

void TForm::SelectNext(TWinControl* current, bool forward) {
  HWND from = current && current != this ? current->Handle() : nullptr;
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
  for (TWinControl* child : Controls()) {
    if (child->Align() != TAlign::alBottom) continue;
    const int height = child->Height();
    bottom -= height;
    child->SetBounds(0, bottom, client.right, height);
  }
}

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE: Close(); return 0;
    case WM_SIZE: Realign(); break;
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
    case WM_ACTIVATE:
      // Give the focus back to the control that had it, as a dialog does.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
        if (activeControl_ && activeControl_->CanFocus())
          activeControl_->SetFocus();
        else
          SelectNext(nullptr);
        return 0;
      }
      break;
    case WM_SETFOCUS:
      if (activeControl_ && activeControl_->CanFocus()) {
        activeControl_->SetFocus();
        return 0;
      }
      break;
  }
  return TWinControl::WndProc(message, wParam, lParam);
}
