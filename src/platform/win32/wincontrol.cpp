/*
 * Ties windows to C++ objects. CreateHandle makes the window, enters it in gControls and puts
 * WindowProc in front of the class's own procedure; a message then goes through WindowProc and the
 * virtual WndProc to DefaultHandler, which calls that procedure. Detach undoes the link, either
 * before the destructor destroys the window or when the system destroys it first. Bounds, caption
 * and tab order are asked from the window, while parent links, anchors and margins live in the
 * object.
 */
#include "wincontrol.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <unordered_map>

#include "forms.h"
#include "hints.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/filename.h"

namespace {
// Which control a window is, kept in the process: every message asks, and
// a window property would cost a round trip to the Wine server each time.
std::mutex gControlsMutex;
std::unordered_map<HWND, TWinControl*> gControls;

// Only the control's own entry: its window may have gone with its parent's
// and the handle come back as another control's.
void Forget(HWND handle, const TWinControl* control) {
  std::lock_guard<std::mutex> lock(gControlsMutex);
  const auto found = gControls.find(handle);
  if (found != gControls.end() && found->second == control) gControls.erase(found);
}
}  // namespace

// Calling again with a registered name changes nothing, so the style of the first call stays.
const wchar_t* RegisterControlClass(const wchar_t* name, UINT style) {
  WNDCLASSEXW wc{};
  if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &wc)) return name;
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
  return name;
}

TWinControl::TWinControl(TComponent* owner) : TComponent(owner), FParent(nullptr) {}

TWinControl::TWinControl(TWinControl* parent) : TComponent(parent->Form()), FParent(parent) {
  FParent->FChildren.push_back(this);
}

TWinControl::~TWinControl() {
  // Children that outlive this object must not reach into its list from their own destructors.
  for (TWinControl* child : FChildren) child->FParent = nullptr;
  if (FParent) {
    // Form() climbs through FParent, so this has to happen while the link is still set.
    if (TForm* form = Form(); form && form->ActiveControl() == this)
      form->SetActiveControl(nullptr);
    auto& siblings = FParent->FChildren;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  if (FHandle) {
    // No more callbacks into an object that is going away.
    HWND handle = FHandle;
    // Detach clears FHandle, hence the copy. DestroyWindow also destroys the child windows; their
    // controls learn of it through WM_NCDESTROY and let go of their handles.
    Detach();
    DestroyWindow(handle);
  }
}

// Messages sent during creation go to the class's own procedure, not to WndProc. The window starts
// with no size. A control with a parent needs a form at the top of its chain, since the font comes
// from there.
void TWinControl::CreateHandle(const wchar_t* className, DWORD style, DWORD exStyle) {
  HWND parentHandle = FParent ? FParent->Handle() : nullptr;
  // Each control a group of its own: arrow keys stay the control's.
  if (FParent) style |= WS_CHILD | WS_GROUP;
  FHandle = CreateWindowExW(exStyle, className, L"", style, 0, 0, 0, 0, parentHandle, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (!FHandle) throw EOutOfResources("cannot create a window");
  {
    std::lock_guard<std::mutex> lock(gControlsMutex);
    // Entered before the procedure is replaced, because WindowProc looks the control up and uses
    // it at once.
    gControls[FHandle] = this;
  }
  FDefaultProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc)));
  if (FParent) SendMessageW(FHandle, WM_SETFONT, WPARAM(Form()->FontHandle()), FALSE);
}

// The procedure is put back before the entry goes, so WindowProc is not called for a window it can
// no longer find.
void TWinControl::Detach() {
  SetWindowLongPtrW(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FDefaultProc));
  Forget(FHandle, this);
  FHandle = nullptr;
}

TWinControl* TWinControl::FromHandle(HWND handle) {
  std::lock_guard<std::mutex> lock(gControlsMutex);
  const auto found = gControls.find(handle);
  return found == gControls.end() ? nullptr : found->second;
}

TForm* TWinControl::Form() {
  TWinControl* top = this;
  while (top->FParent) top = top->FParent;
  // Null when the topmost control is not a form, as for a control whose parent was destroyed
  // before it.
  return dynamic_cast<TForm*>(top);
}

LRESULT CALLBACK TWinControl::WindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  TWinControl* control = FromHandle(handle);
  // The entry goes before the message is handled, so it is gone even if a handler throws; the
  // pointer already fetched still serves this last message.
  if (message == WM_NCDESTROY) Forget(handle, control);
  // An exception must not unwind through the system's frames: it is shown
  // here and the program goes on.
  try {
    return control->WndProc(message, wParam, lParam);
  } catch (const std::exception& e) {
    Application->ShowException(e);
  } catch (...) {
    Application->ShowException(Exception("unknown exception"));
  }
  return 0;
}

LRESULT TWinControl::DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(FDefaultProc, FHandle, message, wParam, lParam);
}

LRESULT TWinControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // lParam is the control's handle; for menus and accelerators it is 0, which finds no control
      // and falls through to the default.
      if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
        child->Command(HIWORD(wParam));
        return 0;
      }
      break;
    case WM_NOTIFY: {
      const NMHDR& header = *reinterpret_cast<const NMHDR*>(lParam);
      if (TWinControl* child = FromHandle(header.hwndFrom)) return child->Notify(header);
      break;
    }
    case WM_GETDLGCODE: {
      // Enter is a character for a control that reads characters;
      // otherwise the dialog navigation would take it.
      LRESULT code = DefaultHandler(message, wParam, lParam);
      // lParam may be null, when the question is not about a particular message.
      const auto* msg = reinterpret_cast<const MSG*>(lParam);
      if (OnKeyPress && msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_CHAR:
      if (OnKeyPress) {
        wchar_t key = wchar_t(wParam);
        OnKeyPress(key);
        // The handler can replace the character, or set it to 0 to swallow it. An empty FHandle
        // means the window was destroyed meanwhile, and nothing is left to pass the character to.
        if (key == 0 || !FHandle) return 0;
        wParam = key;
      }
      break;
    case WM_SETFOCUS:
      if (TForm* form = Form()) form->ControlFocused(this);
      break;
    case WM_KILLFOCUS: {
      const LRESULT result = DefaultHandler(message, wParam, lParam);
      // Focus going to another window (a dialog, another program) is not
      // an exit: the control gets it back when the form is active again.
      HWND next = reinterpret_cast<HWND>(wParam);
      // GA_ROOT follows parents, not owners, so a dialog owned by the form has a root of its own.
      // Tab from an edit to a button of the same form calls OnExit; opening a dialog does not.
      if (OnExit && next && FHandle && GetAncestor(next, GA_ROOT) == GetAncestor(FHandle, GA_ROOT))
        OnExit();
      return result;
    }
    case WM_NCDESTROY: {
      // The default handling needs FHandle and FDefaultProc, so Detach follows it. The destructor
      // then finds no handle and does not destroy the window twice.
      const LRESULT result = DefaultHandler(message, wParam, lParam);
      Detach();
      return result;
    }
  }
  return DefaultHandler(message, wParam, lParam);
}

namespace {
RECT BoundsInParent(HWND handle) {
  RECT r;
  GetWindowRect(handle, &r);
  // For a top-level window GetParent returns the owner, hence the style test: such a window keeps
  // screen coordinates. The two points mapped are the corners of the rectangle.
  if (HWND parent = GetParent(handle); parent && (GetWindowLongW(handle, GWL_STYLE) & WS_CHILD))
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

SIZE ClientSize(HWND handle) {
  RECT r{};
  GetClientRect(handle, &r);
  return {r.right, r.bottom};
}
}  // namespace

void TWinControl::SetBounds(int left, int top, int width, int height) {
  SetWindowPos(FHandle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  // The hint's area is read back from the window, which may not have taken the size asked for.
  if (FHint) FHint->SetArea(BoundsInParent(FHandle));
}

// Margins are measured from the present bounds, so place the control and size its parent first. In
// a parent 400 wide, a control from 310 to 390 gets a right margin of 10.
void TWinControl::SetAnchors(unsigned anchors) {
  FAnchors = anchors;
  if (!FParent) return;
  const SIZE parent = ClientSize(FParent->Handle());
  const RECT r = BoundsInParent(FHandle);
  FRightMargin = parent.cx - r.right;
  FBottomMargin = parent.cy - r.bottom;
}

void TWinControl::FollowAnchors(int parentWidth, int parentHeight) {
  // Left and top anchors alone need no work, as child positions count from the parent's top-left
  // corner. Continuing the example, at a parent width of 500 the right edge goes to 490: with
  // akRight alone the control moves to 410, with akLeft too it stretches from 310.
  if (!(FAnchors & (akRight | akBottom))) return;
  RECT r = BoundsInParent(FHandle);
  // One edge kept: the control moves; both: it stretches.
  if (FAnchors & akRight) {
    const int right = parentWidth - FRightMargin;
    r.left = FAnchors & akLeft ? r.left : right - (r.right - r.left);
    r.right = right;
  }
  if (FAnchors & akBottom) {
    const int bottom = parentHeight - FBottomMargin;
    r.top = FAnchors & akTop ? r.top : bottom - (r.bottom - r.top);
    r.bottom = bottom;
  }
  SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TWinControl::ChangeScale(int to, int from) {
  // Edges scaled, not sizes, so neighbours stay as close as they were.
  const RECT r = BoundsInParent(FHandle);
  // At 5/4, a control from 5 to 10 becomes 6 to 13 and still meets a neighbour starting at 10.
  // Scaling its width to 6 would end it at 12 and leave a gap.
  const int left = MulDiv(r.left, to, from), top = MulDiv(r.top, to, from);
  SetBounds(left, top, MulDiv(r.right, to, from) - left, MulDiv(r.bottom, to, from) - top);
  // Margins are in pixels of the old scale; left as they were, the next FollowAnchors would
  // misplace the control.
  FRightMargin = MulDiv(FRightMargin, to, from);
  FBottomMargin = MulDiv(FBottomMargin, to, from);
  for (TWinControl* child : Controls()) child->ChangeScale(to, from);
}

void TWinControl::SetAlign(TAlign align) {
  FAlign = align;
  if (TForm* form = Form()) form->Realign();
}

int TWinControl::Left() const { return BoundsInParent(FHandle).left; }
int TWinControl::Top() const { return BoundsInParent(FHandle).top; }
int TWinControl::Width() const {
  const RECT r = BoundsInParent(FHandle);
  return r.right - r.left;
}
int TWinControl::Height() const {
  const RECT r = BoundsInParent(FHandle);
  return r.bottom - r.top;
}

std::string TWinControl::Caption() const {
  // One more for the NUL. The length reported may be larger than the text, so the string is cut to
  // the count actually copied.
  std::wstring text(std::size_t(GetWindowTextLengthW(FHandle)) + 1, L'\0');
  text.resize(std::size_t(GetWindowTextW(FHandle, &text[0], int(text.size()))));
  return WideToUtf8(text);
}

void TWinControl::SetCaption(const std::string& text) {
  SetWindowTextW(FHandle, Utf8ToWide(text).c_str());
}

bool TWinControl::CanFocus() const {
  // The walk includes the control itself and its form, so a control inside a hidden or disabled
  // group box is refused.
  for (const TWinControl* c = this; c; c = c->FParent)
    if (!c->FHandle || !c->Visible() || !c->Enabled()) return false;
  return true;
}

namespace {
// Direct children from the top of the z-order down, which is also the order Tab follows. The list
// is a copy, so callers may reorder the windows.
std::vector<HWND> ChildWindows(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  return children;
}
}  // namespace

void TWinControl::SetHint(const std::string& text) {
  if (!FParent) return;
  // The hint window is made on first use, with the font the control has then; later calls change
  // its text.
  if (!FHint) {
    RECT area = BoundsInParent(FHandle);
    FHint = std::make_unique<THint>(FParent->Handle(), area,
                                    HFONT(SendMessageW(FHandle, WM_GETFONT, 0, 0)));
  }
  FHint->SetText(text);
}

std::vector<TWinControl*> TWinControl::Controls() const {
  std::vector<TWinControl*> controls;
  for (HWND child : ChildWindows(FHandle))
    if (TWinControl* control = FromHandle(child)) controls.push_back(control);
  return controls;
}

int TWinControl::TabOrder() const {
  if (!FParent) return 0;
  const std::vector<HWND> siblings = ChildWindows(FParent->Handle());
  return int(std::find(siblings.begin(), siblings.end(), FHandle) - siblings.begin());
}

void TWinControl::SetTabOrder(int order) {
  if (!FParent) return;
  std::vector<HWND> siblings = ChildWindows(FParent->Handle());
  // The control is taken out first, so order counts places among the others. Moving A to 2 in A,
  // B, C leaves B, C; A goes behind C, giving B, C, A. Orders out of range are clamped to the
  // first or last place.
  siblings.erase(std::find(siblings.begin(), siblings.end(), FHandle));
  order = std::clamp(order, 0, int(siblings.size()));
  SetWindowPos(FHandle, order == 0 ? HWND_TOP : siblings[std::size_t(order) - 1], 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
