#include "extctrls.h"

#include "scoped.h"

TPanel::TPanel(TWinControl* parent)
    : TWinControl(parent), FColor(TColor(GetSysColor(COLOR_BTNFACE))) {
  CreateHandle(RegisterControlClass(L"KivotraPanel"), WS_VISIBLE | WS_CLIPCHILDREN,
               WS_EX_CONTROLPARENT);
}

void TPanel::SetBevelOuter(TBevelCut bevel) {
  FBevelOuter = bevel;
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TPanel::SetColor(TColor color) {
  FColor = color;
  InvalidateRect(Handle(), nullptr, TRUE);
}

LRESULT TPanel::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Reporting the background as erased avoids flicker, since WM_PAINT fills the whole client
    // area anyway.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      ScopedPaint paint(Handle());
      RECT r;
      GetClientRect(Handle(), &r);
      ScopedGdiObject brush(CreateSolidBrush(FColor));  // TColor and COLORREF agree: red low
      FillRect(paint.get(), &r, static_cast<HBRUSH>(brush.get()));
      if (FBevelOuter != TBevelCut::bvNone)
        DrawEdge(paint.get(), &r,
                 FBevelOuter == TBevelCut::bvRaised ? BDR_RAISEDOUTER : BDR_SUNKENOUTER, BF_RECT);
      return 0;
    }
  }
  return TWinControl::WndProc(message, wParam, lParam);
}

TControlWindow::TControlWindow(TWinControl* parent, TControl& control)
    : TWinControl(parent), FControl(control) {
  CreateHandle(RegisterControlClass(L"KivotraControlWindow", CS_DBLCLKS), WS_VISIBLE);
  TWinControl::SetBounds(control.Left(), control.Top(), control.Width(), control.Height());
  FControl.SetHost(this);
}

// The control is only referenced and can outlive this window, so it must not keep a pointer to it.
TControlWindow::~TControlWindow() { FControl.SetHost(nullptr); }

void TControlWindow::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  FControl.SetBounds(left, top, width, height);
}

void TControlWindow::Invalidate() {
  if (Handle()) InvalidateRect(Handle(), nullptr, FALSE);
}

void TControlWindow::Update() {
  if (Handle()) UpdateWindow(Handle());
}

void TControlWindow::PaintOn(HDC dc) {
  // Ordinary repaints reuse the buffer; only a changed size makes it anew.
  if (FBuffer.Width() != FControl.Width() || FBuffer.Height() != FControl.Height())
    FBuffer.SetSize(FControl.Width(), FControl.Height());
  FControl.PaintTo(FBuffer);
  BitBlt(dc, 0, 0, FBuffer.Width(), FBuffer.Height(), FBuffer.DC(), 0, 0, SRCCOPY);
}

LRESULT TControlWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      ScopedPaint paint(Handle());
      PaintOn(paint.get());
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      if (OnDblClick) {
        OnDblClick();
        return 0;
      }
      break;
  }
  return TWinControl::WndProc(message, wParam, lParam);
}
