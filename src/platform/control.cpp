/*
 * Stores a control's bounds and lends it a bitmap's canvas during Paint, restoring the previous
 * one even after an exception.
 */
#include "control.h"

void TControl::SetBounds(int left, int top, int width, int height) {
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  Invalidate();
}

void TControl::PaintTo(TBitmap& target) {
  TCanvas* saved = FCanvas;
  FCanvas = &target.Canvas();
  try {
    Paint();
  } catch (...) {
    FCanvas = saved;
    throw;
  }
  FCanvas = saved;
}
