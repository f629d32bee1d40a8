// A control with a window of its own. It owns its window handle and its
// event callbacks; its parent keeps its children in tab order.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/types.h"

class TForm;
class THint;

// How a control follows its parent's size.
enum class TAlign { alNone, alBottom };
// The parent's edges a control keeps its distance to when the parent is
// resized; anchored to both left and right (top and bottom) it stretches.
enum TAnchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

class TWinControl : public TComponent {
 public:
  ~TWinControl() override;

  HWND Handle() const { return FHandle; }
  TWinControl* Parent() const { return FParent; }
  // The form the control is on; a form is its own.
  TForm* Form();

  // Position and size in the parent's client coordinates (the screen's for
  // a form), outer size.
  virtual void SetBounds(int left, int top, int width, int height);
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign align);
  // TAnchor flags; the distances are those the control has now.
  void SetAnchors(unsigned anchors);
  // Follows the parent's new client size as the anchors say.
  void FollowAnchors(int parentWidth, int parentHeight);

  // Every position and size, of the control and of all inside it, times
  // to / from: a screen of another DPI.
  virtual void ChangeScale(int to, int from);

  // The window text, UTF-8.
  std::string Caption() const;
  void SetCaption(const std::string& text);

  bool Visible() const { return IsWindowVisible(FHandle) != FALSE; }
  bool Enabled() const { return IsWindowEnabled(FHandle) != FALSE; }
  void SetEnabled(bool enabled) { EnableWindow(FHandle, enabled); }
  // Shown and enabled, and so are all its parents.
  bool CanFocus() const;
  void SetFocus() { ::SetFocus(FHandle); }
  bool Focused() const { return GetFocus() == FHandle; }

  // A tooltip over the control, UTF-8; empty shows none. It is kept by
  // the parent, so it works over controls that leave the mouse to their
  // parent (group boxes).
  void SetHint(const std::string& text);

  // Place among the parent's children in the tab order, from 0: the
  // windows' order, which the system's dialog navigation follows.
  int TabOrder() const;
  void SetTabOrder(int order);
  // The children, in tab order.
  std::vector<TWinControl*> Controls() const;

  // Menu shortcuts that work while this control has the focus; the pump
  // translates them into WM_COMMAND for it.
  virtual HACCEL ShortCuts() const { return nullptr; }

  // The control with this window, or null when it is not one of ours.
  static TWinControl* FromHandle(HWND handle);

  // The focus moved from this control to another control of the same form.
  std::function<void()> OnExit;
  // A character arrived; setting key to 0 swallows it.
  std::function<void(wchar_t& key)> OnKeyPress;

 protected:
  // A top-level window; the window is made by CreateHandle.
  explicit TWinControl(TComponent* owner);
  // A child of parent, owned by the parent's form.
  explicit TWinControl(TWinControl* parent);

  void CreateHandle(const wchar_t* className, DWORD style, DWORD exStyle = 0);

  // Every message of the window. Overrides end in the base class's.
  virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The window class's own handling.
  LRESULT DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam);

  // WM_COMMAND and WM_NOTIFY that the control sent its parent.
  virtual void Command(WORD /*notifyCode*/) {}
  virtual LRESULT Notify(const NMHDR& /*header*/) { return 0; }

 private:
  static LRESULT CALLBACK WindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
  void Detach();

  HWND FHandle = nullptr;
  WNDPROC FDefaultProc = nullptr;
  TWinControl* FParent;
  TAlign FAlign = TAlign::alNone;
  unsigned FAnchors = akLeft | akTop;
  int FRightMargin = 0, FBottomMargin = 0;  // to the parent's edges, for akRight and akBottom
  std::unique_ptr<THint> FHint;
  std::vector<TWinControl*> FChildren;  // in the order of creation
};

// Registers a plain window class of ours once; returns its name.
const wchar_t* RegisterControlClass(const wchar_t* name, UINT style = 0);
