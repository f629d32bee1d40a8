// Panels, the shape, and the window that shows a portable control.
#pragma once
#include <functional>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/control.h"
#include "platform/types.h"
#include "wincontrol.h"

enum class TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
 public:
  explicit TPanel(TWinControl* parent);
  void SetBevelOuter(TBevelCut bevel);
  void SetColor(TColor color);

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  TBevelCut FBevelOuter = TBevelCut::bvRaised;
  TColor FColor;
};

// A shape that only keeps its place, pen and brush; it is never shown.
class TShape : public TComponent {
 public:
  explicit TShape(TComponent* owner) : TComponent(owner) {}
  TRect BoundsRect;  // in the parent's client coordinates
  TPen Pen;
  TBrush Brush;
};

// A child window showing a portable control (an image control): each
// paint draws the control into a back buffer and copies that to the screen.
class TControlWindow : public TWinControl, public TControlHost {
 public:
  // Placed at the control's bounds inside parent.
  TControlWindow(TWinControl* parent, TControl& control);
  ~TControlWindow() override;

  void Invalidate() override;
  void Update() override;
  std::function<void()> OnDblClick;
  // The control keeps the window's place and size.
  void SetBounds(int left, int top, int width, int height) override;

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void PaintOn(HDC dc);

  TControl& FControl;
  TBitmap FBuffer;
};
