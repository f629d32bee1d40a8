// The picker: the picture at full size in a window of its own, scrolled
// and zoomed (wheel, + and -, 0 to fit, 1 for full size), where the
// rectangle is drawn by dragging (outside it, or anywhere with Ctrl),
// moved by dragging its inside, resized by its edges and corners and
// nudged with the arrow keys (1 pixel, Shift 10), its place and size in
// picture pixels shown as it changes.
#pragma once
#include <functional>

#include "platform/bitmap.h"
#include "platform/win32/forms.h"
#include "platform/win32/stdctrls.h"
#include "talpavcl/clipstep/moxrect.h"

// The picture and the rectangle over it.
class TPickerView : public TWinControl {
 public:
  TPickerView(TWinControl* parent, const TBitmap& picture);

  double Zoom() const { return FZoom; }
  // Keeps the picture's point under `at` (client pixels) where it is.
  void SetZoom(double zoom, POINT at);
  void SetZoom(double zoom);  // about the middle of the view
  void Fit();
  // The client pixel a picture point shows in.
  POINT ClientOf(double x, double y) const;
  // The zoomed picture's point (x, y) at the client's top-left, as far as
  // the picture reaches; a picture smaller than the view is centred.
  void ScrollTo(double x, double y);

  const moxRect& Rect() const { return FRect; }
  void SetRect(const moxRect& rect);
  std::function<void()> OnChange;

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  enum Edge : unsigned { eLeft = 1, eTop = 2, eRight = 4, eBottom = 8, eInside = 16 };
  // The picture point under the middle of a client pixel.
  double PictureX(int clientX) const { return (clientX + 0.5 + FScrollX) / FZoom; }
  double PictureY(int clientY) const { return (clientY + 0.5 + FScrollY) / FZoom; }
  unsigned HitTest(POINT at) const;
  // `anew`: a new rectangle wherever the press is (Ctrl held).
  void Press(POINT at, bool anew);
  void Drag(POINT at);
  void Nudge(int dx, int dy);
  void Scroll(int bar, int code);
  void UpdateScrollBars();
  void Paint(HDC dc) const;
  void Changed();

  const TBitmap& FPicture;
  double FZoom = 1.0;
  double FScrollX = 0, FScrollY = 0;  // the client's top-left, in zoomed pixels
  moxRect FRect;
  unsigned FDragging = 0;         // edges held, eInside to move, 0 when not dragging
  bool FDrawing = false;          // a new rectangle from FStart
  POINT FStart{};                 // picture pixel where a new rectangle began
  double FGrabX = 0, FGrabY = 0;  // picture point grabbed to move
  moxRect FGrabbed;
};

class TClipPicker : public TForm {
 public:
  TClipPicker(TComponent* owner, const TBitmap& picture);

  // Shows the picture with `rect` (picture pixels); true with the chosen
  // rectangle in it on OK.
  bool Pick(moxRect& rect);

  TPickerView* View;
  TLabel* LabelRect;
  TButton* ButtonFit;
  TButton* OKBtn;
  TButton* CancelBtn;

 private:
  void ShowRect();
};
