// The portable part of a control: position, size and painting onto a
// canvas. A window system shows it through a host (win32/), which paints
// it into a back buffer on each WM_PAINT; without one it can still be
// painted into any bitmap.
#pragma once
#include "bitmap.h"
#include "component.h"

class TControl;

// What a control needs of the window that shows it.
class TControlHost {
 public:
  virtual ~TControlHost() = default;
  virtual void Invalidate() = 0;  // ask for a repaint
  virtual void Update() = 0;      // repaint the invalid area now
};

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner) : TComponent(owner) {}

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetBounds(int left, int top, int width, int height);
  int Left() const { return FLeft; }
  int Top() const { return FTop; }

  void Invalidate() {
    if (FHost) FHost->Invalidate();
  }
  void Update() {
    if (FHost) FHost->Update();
  }
  void SetHost(TControlHost* host) { FHost = host; }

  // Paints the control into target (its size or larger) at (0, 0).
  void PaintTo(TBitmap& target);

  // The canvas of the paint in progress.
  TCanvas& Canvas() { return *FCanvas; }

 protected:
  virtual void Paint() = 0;

 private:
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TControlHost* FHost = nullptr;
  TCanvas* FCanvas = nullptr;
};

// The form library's image control, holding its picture as a bitmap.
class TImage : public TControl {
 public:
  explicit TImage(TComponent* owner) : TControl(owner) {}

  TBitmap& Picture() { return FPicture; }  // the picture, taken as a bitmap
  const TBitmap& Picture() const { return FPicture; }
  bool Stretch() const { return FStretch; }
  void SetStretch(bool v) {
    if (v != FStretch) {
      FStretch = v;
      Invalidate();
    }
  }
  bool Center() const { return FCenter; }
  void SetCenter(bool v) {
    if (v != FCenter) {
      FCenter = v;
      Invalidate();
    }
  }

 private:
  TBitmap FPicture;
  bool FStretch = false;
  bool FCenter = false;
};

// A control made for a window, at its bounds:
// `Edit = Placed(new TEdit(this), 8, 8, 60, 20);`
template <class Control>
Control* Placed(Control* control, int left, int top, int width, int height) {
  control->SetBounds(left, top, width, height);
  return control;
}
