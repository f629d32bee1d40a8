#include "control.h"

void TControl::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Invalidate();
}

void TControl::PaintTo(TBitmap& target) {
  TCanvas* saved = canvas_;
  canvas_ = &target.Canvas();
  try {
    Paint();
  } catch (...) {
    canvas_ = saved;
    throw;
  }
  canvas_ = saved;
}
