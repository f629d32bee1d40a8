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

  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetBounds(int left, int top, int width, int height);
  int Left() const { return left_; }
  int Top() const { return top_; }

  void Invalidate() {
    if (host_) host_->Invalidate();
  }
  void Update() {
    if (host_) host_->Update();
  }
  void SetHost(TControlHost* host) { host_ = host; }

  // Paints the control into target (its size or larger) at (0, 0).
  void PaintTo(TBitmap& target);

  // The canvas of the paint in progress.
  TCanvas& Canvas() { return *canvas_; }

 protected:
  virtual void Paint() = 0;

 private:
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TControlHost* host_ = nullptr;
  TCanvas* canvas_ = nullptr;
};

// The form library's image control, holding its picture as a bitmap.
class TImage : public TControl {
 public:
  explicit TImage(TComponent* owner) : TControl(owner) {}

  TBitmap& Picture() { return picture_; }  // the picture, taken as a bitmap
  const TBitmap& Picture() const { return picture_; }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v) {
    if (v != stretch_) {
      stretch_ = v;
      Invalidate();
    }
  }
  bool Center() const { return center_; }
  void SetCenter(bool v) {
    if (v != center_) {
      center_ = v;
      Invalidate();
    }
  }

 private:
  TBitmap picture_;
  bool stretch_ = false;
  bool center_ = false;
};

// A control made for a window, at its bounds:
// `Edit = Placed(new TEdit(this), 8, 8, 60, 20);`
template <class Control>
Control* Placed(Control* control, int left, int top, int width, int height) {
  control->SetBounds(left, top, width, height);
  return control;
}
