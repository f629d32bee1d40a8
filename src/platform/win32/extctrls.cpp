#include "extctrls.h"

#include "scoped.h"

TPanel::TPanel(TWinControl* parent)
    : TWinControl(parent), color_(TColor(GetSysColor(COLOR_BTNFACE))) {
  CreateHandle(RegisterControlClass(L"KivotraPanel"), WS_VISIBLE | WS_CLIPCHILDREN,
               WS_EX_CONTROLPARENT);
}

void TPanel::SetBevelOuter(TBevelCut bevel) {
  bevelOuter_ = bevel;
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TPanel::SetColor(TColor color) {
  color_ = color;
  InvalidateRect(Handle(), nullptr, TRUE);
}

LRESULT TPanel::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      ScopedPaint paint(Handle());
      RECT r;
      GetClientRect(Handle(), &r);
      ScopedGdiObject brush(CreateSolidBrush(color_));  // TColor and COLORREF agree: red low
      FillRect(paint.get(), &r, static_cast<HBRUSH>(brush.get()));
      if (bevelOuter_ != TBevelCut::bvNone)
        DrawEdge(paint.get(), &r,
                 bevelOuter_ == TBevelCut::bvRaised ? BDR_RAISEDOUTER : BDR_SUNKENOUTER, BF_RECT);
      return 0;
    }
  }
  return TWinControl::WndProc(message, wParam, lParam);
}

TControlWindow::TControlWindow(TWinControl* parent, TControl& control)
    : TWinControl(parent), control_(control) {
  CreateHandle(RegisterControlClass(L"KivotraControlWindow"), WS_VISIBLE);
  TWinControl::SetBounds(control.Left(), control.Top(), control.Width(), control.Height());
  control_.SetHost(this);
}

TControlWindow::~TControlWindow() { control_.SetHost(nullptr); }

void TControlWindow::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  control_.SetBounds(left, top, width, height);
}

void TControlWindow::Invalidate() {
  if (Handle()) InvalidateRect(Handle(), nullptr, FALSE);
}

void TControlWindow::Update() {
  if (Handle()) UpdateWindow(Handle());
}

void TControlWindow::PaintOn(HDC dc) {
  if (buffer_.Width() != control_.Width() || buffer_.Height() != control_.Height())
    buffer_.SetSize(control_.Width(), control_.Height());
  control_.PaintTo(buffer_);
  BitBlt(dc, 0, 0, buffer_.Width(), buffer_.Height(), buffer_.DC(), 0, 0, SRCCOPY);
}

LRESULT TControlWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      ScopedPaint paint(Handle());
      PaintOn(paint.get());
      return 0;
    }
  }
  return TWinControl::WndProc(message, wParam, lParam);
}
