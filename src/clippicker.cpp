/*
 * Lets the user choose a rectangle on a picture with the mouse or the keys. TPickerView keeps the
 * rectangle in picture pixels, with right and bottom just past the last one, and a zoom and scroll
 * offset that map it to the window. Mouse messages go through Press and Drag, and changes to the
 * rectangle or the zoom end in Changed, which repaints and calls OnChange. TClipPicker puts the
 * view in a dialog, shows the numbers through that callback and hands the rectangle back from Pick
 * when OK is chosen.
 */
#include "clippicker.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "platform/control.h"
#include "platform/sysutils.h"
#include "platform/win32/scoped.h"

namespace {

constexpr double kMinZoom = 1.0 / 64, kMaxZoom = 32;
constexpr double kWheelStep = 1.25;

// Limits in 64 bits before narrowing to 32. When `hi` is below `lo`, as 0 and -1 would be, the
// result is `lo`, where std::clamp would be undefined.
std::int32_t Clamp(std::int64_t v, std::int64_t lo, std::int64_t hi) {
  return std::int32_t(std::max(lo, std::min(v, hi)));
}

int Round(double v) { return int(std::lround(v)); }

}  // namespace

TPickerView::TPickerView(TWinControl* parent, const TBitmap& picture)
    : TWinControl(parent), FPicture(picture) {
  CreateHandle(RegisterControlClass(L"KivotraPickerView"),
               WS_VISIBLE | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE);
}

// The window position of a picture point: scaled by the zoom, then moved by the scroll offset,
// which counts screen pixels. At zoom 2 and scroll 30, picture x 20 lies at window x 10.
POINT TPickerView::ClientOf(double x, double y) const {
  return {LONG(std::floor(x * FZoom - FScrollX)), LONG(std::floor(y * FZoom - FScrollY))};
}

void TPickerView::SetRect(const moxRect& rect) {
  FRect = rect;
  Changed();
}

// The background is not erased, since Paint fills the whole client area. ScrollTo repaints without
// calling OnChange, so code that changes the zoom has to come here as well.
void TPickerView::Changed() {
  InvalidateRect(Handle(), nullptr, FALSE);
  if (OnChange) OnChange();
}

void TPickerView::ScrollTo(double x, double y) {
  RECT client;
  GetClientRect(Handle(), &client);
  const double w = FPicture.Width() * FZoom, h = FPicture.Height() * FZoom;
  // A picture smaller than the window is centred by a negative offset: 100 pixels in a window of
  // 300 give -100, so the picture starts at window x 100. A larger one is held so that no gap
  // shows beyond its edges.
  FScrollX = w <= client.right ? (w - client.right) / 2 : std::clamp(x, 0.0, w - client.right);
  FScrollY = h <= client.bottom ? (h - client.bottom) / 2 : std::clamp(y, 0.0, h - client.bottom);
  // Whole pixels: a picture pixel then starts at a screen pixel at 100%.
  FScrollX = std::floor(FScrollX);
  FScrollY = std::floor(FScrollY);
  // Showing or hiding a bar changes the client size, and the WM_SIZE that follows calls ScrollTo
  // again with the stored offsets. They have to be final before this call.
  UpdateScrollBars();
  InvalidateRect(Handle(), nullptr, FALSE);
}

void TPickerView::UpdateScrollBars() {
  RECT client;
  GetClientRect(Handle(), &client);
  const int sizes[] = {Round(FPicture.Width() * FZoom), Round(FPicture.Height() * FZoom)};
  const int pages[] = {int(client.right), int(client.bottom)};
  const double positions[] = {FScrollX, FScrollY};
  for (int bar : {SB_HORZ, SB_VERT}) {
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    // Range and page are in screen pixels at the current zoom. Windows hides a bar whose page
    // covers its range, so a direction in which the picture fits has none.
    info.nMax = sizes[bar] - 1;
    info.nPage = UINT(std::max(pages[bar], 0));
    // The negative offset of a centred picture is no scroll position, so the bar gets 0.
    info.nPos = std::max(0, Round(positions[bar]));
    SetScrollInfo(Handle(), bar, &info, TRUE);
  }
}

// Zooms about the window point `at`. The picture point under it is read with the old zoom, and the
// new offset puts it back there: picture x 50 under window x 40 needs offset 60 at zoom 2, as 50 *
// 2 - 60 is 40. Reading it after FZoom has changed would make the picture jump.
void TPickerView::SetZoom(double zoom, POINT at) {
  const double x = PictureX(at.x), y = PictureY(at.y);
  FZoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  ScrollTo(x * FZoom - at.x, y * FZoom - at.y);
  Changed();
}

void TPickerView::SetZoom(double zoom) {
  RECT client;
  GetClientRect(Handle(), &client);
  SetZoom(zoom, POINT{client.right / 2, client.bottom / 2});
}

void TPickerView::Fit() {
  // Measured without the scroll bars, which a fitted picture does not need.
  RECT client;
  GetClientRect(Handle(), &client);
  const LONG style = GetWindowLongW(Handle(), GWL_STYLE);
  if (style & WS_VSCROLL) client.right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) client.bottom += GetSystemMetrics(SM_CYHSCROLL);
  if (FPicture.Empty() || client.right <= 0 || client.bottom <= 0) return;
  // The smaller of the two ratios lets both sides fit: a picture of 2000 x 1000 in a window of 500
  // x 400 gets 0.25 and not 0.4.
  FZoom = std::clamp(
      std::min(double(client.right) / FPicture.Width(), double(client.bottom) / FPicture.Height()),
      kMinZoom, kMaxZoom);
  // The offsets given matter only in a direction where the picture is still larger than the
  // window; otherwise ScrollTo centres it.
  ScrollTo(0, 0);
  Changed();
}

// Tells which edges of the rectangle lie under a window point: one edge, two at a corner, eInside
// away from them, or 0 outside. The grip reaches to both sides of an edge, so a press just outside
// still takes it.
unsigned TPickerView::HitTest(POINT at) const {
  // Four pixels at 96 DPI, as many more as the screen's DPI is.
  ScopedWindowDC dc(Handle());
  // At 144 DPI this is 6 pixels, and it is never less than 3.
  const int grip = std::max(3, MulDiv(4, GetDeviceCaps(dc.get(), LOGPIXELSX), 96));
  const POINT a = ClientOf(FRect.Left, FRect.Top), b = ClientOf(FRect.Right, FRect.Bottom);
  if (at.x < a.x - grip || at.x > b.x + grip || at.y < a.y - grip || at.y > b.y + grip) return 0;
  unsigned edges = 0;
  // Left is tried before right and top before bottom, so on a rectangle narrower than the grip the
  // left or top edge wins, and opposite edges are never held together.
  if (std::abs(at.x - a.x) <= grip)
    edges |= eLeft;
  else if (std::abs(at.x - b.x) <= grip)
    edges |= eRight;
  if (std::abs(at.y - a.y) <= grip)
    edges |= eTop;
  else if (std::abs(at.y - b.y) <= grip)
    edges |= eBottom;
  return edges ? edges : eInside;
}

// Starts a drag: of an edge, of the whole rectangle, or of a new one when nothing was hit or
// `anew` asks for it. The rectangle and the pointer's picture position are stored here, and Drag
// works from them until the button is released.
void TPickerView::Press(POINT at, bool anew) {
  // A rectangle holding the whole picture leaves nowhere to start a new
  // one: a press inside it starts one too.
  const bool covers = FRect.Left <= 0 && FRect.Top <= 0 && FRect.Right >= FPicture.Width() &&
                      FRect.Bottom >= FPicture.Height();
  unsigned hit = anew ? 0 : HitTest(at);
  if (hit == eInside && covers) hit = 0;
  FGrabbed = FRect;
  FGrabX = PictureX(at.x);
  FGrabY = PictureY(at.y);
  FDrawing = hit == 0;
  FDragging = hit;
  if (FDrawing) {
    // The pixel under the pointer, moved to the nearest one in the picture when the press was
    // beside it. The new rectangle begins as this single pixel, so it is not empty even without a
    // drag.
    FStart = {Clamp(std::int64_t(std::floor(FGrabX)), 0, FPicture.Width() - 1),
              Clamp(std::int64_t(std::floor(FGrabY)), 0, FPicture.Height() - 1)};
    SetRect(moxRect(FStart.x, FStart.y, FStart.x + 1, FStart.y + 1));
  }
}

void TPickerView::Drag(POINT at) {
  const double x = PictureX(at.x), y = PictureY(at.y);
  const std::int32_t w = FPicture.Width(), h = FPicture.Height();
  // Starting from the rectangle as it was at the press, and not from the last step, keeps rounding
  // from adding up over many mouse moves.
  moxRect r = FGrabbed;
  if (FDrawing) {
    const std::int32_t px = Clamp(std::int64_t(std::floor(x)), 0, w - 1),
                       py = Clamp(std::int64_t(std::floor(y)), 0, h - 1);
    // Both the first pixel and the one under the pointer belong to the rectangle, whichever way it
    // is drawn: from 10 back to 7 gives Left 7 and Right 11, four pixels.
    r = moxRect(std::min<std::int32_t>(FStart.x, px), std::min<std::int32_t>(FStart.y, py),
                std::max<std::int32_t>(FStart.x, px) + 1, std::max<std::int32_t>(FStart.y, py) + 1);
  } else if (FDragging == eInside) {
    // One rounded distance is added to both sides, so a move keeps the size.
    const std::int64_t dx = std::llround(x - FGrabX), dy = std::llround(y - FGrabY);
    r = moxRect(std::int32_t(r.Left + dx), std::int32_t(r.Top + dy), std::int32_t(r.Right + dx),
                std::int32_t(r.Bottom + dy));
  } else {
    // An edge lies between pixels, so the position is rounded and may be `w` or `h` itself, while
    // drawing picks a pixel and stops one short.
    const std::int32_t px = Clamp(std::llround(x), 0, w), py = Clamp(std::llround(y), 0, h);
    // An edge stops one pixel before the opposite one and does not pass it: with Right at 20, a
    // pointer at 25 leaves Left at 19. A corner sets one edge in each direction.
    if (FDragging & eLeft) r.Left = std::min(px, r.Right - 1);
    if (FDragging & eRight) r.Right = std::max(px, r.Left + 1);
    if (FDragging & eTop) r.Top = std::min(py, r.Bottom - 1);
    if (FDragging & eBottom) r.Bottom = std::max(py, r.Top + 1);
  }
  // Mouse moves within the same picture pixel neither repaint nor call OnChange.
  if (r != FRect) SetRect(r);
}

void TPickerView::Nudge(int dx, int dy) {
  SetRect(moxRect(FRect.Left + dx, FRect.Top + dy, FRect.Right + dx, FRect.Bottom + dy));
}

void TPickerView::Scroll(int bar, int code) {
  RECT client;
  GetClientRect(Handle(), &client);
  const int page = bar == SB_HORZ ? client.right : client.bottom;
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(Handle(), bar, &info);
  // The steps below may leave the range; ScrollTo brings the position back into it.
  double pos = bar == SB_HORZ ? FScrollX : FScrollY;
  switch (code) {
    case SB_LINEUP: pos -= 32; break;
    case SB_LINEDOWN: pos += 32; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    // The position comes from GetScrollInfo because the message itself carries only 16 bits of it.
    case SB_THUMBPOSITION: pos = info.nTrackPos; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = info.nMax; break;
    // Other codes, such as the end of scrolling, move nothing.
    default: return;
  }
  if (bar == SB_HORZ)
    ScrollTo(pos, FScrollY);
  else
    ScrollTo(FScrollX, pos);
}

// Only the part of the picture in view is scaled onto the screen, so a
// large photo costs what a small one does.
void TPickerView::Paint(HDC dc) const {
  RECT client;
  GetClientRect(Handle(), &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_APPWORKSPACE));
  const int w = FPicture.Width(), h = FPicture.Height();
  // Rounded outwards, so pixels only partly in view are drawn too. At zoom 4 and scroll 10 the
  // first column is 2, and ClientOf puts it at window x -2.
  const int x0 = Clamp(std::int64_t(std::floor(FScrollX / FZoom)), 0, w),
            x1 = Clamp(std::int64_t(std::ceil((FScrollX + client.right) / FZoom)), 0, w),
            y0 = Clamp(std::int64_t(std::floor(FScrollY / FZoom)), 0, h),
            y1 = Clamp(std::int64_t(std::ceil((FScrollY + client.bottom) / FZoom)), 0, h);
  if (x1 > x0 && y1 > y0 && FPicture.DC()) {
    const POINT a = ClientOf(x0, y0), b = ClientOf(x1, y1);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, a.x, a.y, b.x - a.x, b.y - a.y, FPicture.DC(), x0, y0, x1 - x0, y1 - y0,
               SRCCOPY);
  }
  const POINT a = ClientOf(FRect.Left, FRect.Top), b = ClientOf(FRect.Right, FRect.Bottom);
  RECT frame{std::max<LONG>(a.x, -1), std::max<LONG>(a.y, -1),
             std::min<LONG>(b.x, client.right + 1), std::min<LONG>(b.y, client.bottom + 1)};
  if (frame.right > frame.left && frame.bottom > frame.top) {
    // DrawFocusRect inverts what is under it, so the outline relies on the picture having just
    // been drawn afresh. The second call, one pixel further in, makes it two pixels thick.
    DrawFocusRect(dc, &frame);
    InflateRect(&frame, -1, -1);
    DrawFocusRect(dc, &frame);
  }
}

LRESULT TPickerView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Claims the background as erased; erasing it before each paint would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(Handle(), &ps);
      RECT client;
      GetClientRect(Handle(), &client);
      // Drawn off the screen first: no flicker while dragging.
      HDC memory = CreateCompatibleDC(dc);
      // Made from the window's DC, since one made from the new memory DC would be monochrome. A
      // client area of no size still gets one pixel.
      HBITMAP buffer = CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1),
                                              std::max<LONG>(client.bottom, 1));
      HGDIOBJ old = SelectObject(memory, buffer);
      Paint(memory);
      BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
      // A bitmap cannot be deleted while it is selected, so the old one goes back first.
      SelectObject(memory, old);
      DeleteObject(buffer);
      DeleteDC(memory);
      EndPaint(Handle(), &ps);
      return 0;
    }
    case WM_SIZE: ScrollTo(FScrollX, FScrollY); break;
    case WM_HSCROLL: Scroll(SB_HORZ, LOWORD(wParam)); return 0;
    case WM_VSCROLL: Scroll(SB_VERT, LOWORD(wParam)); return 0;
    case WM_MOUSEWHEEL: {
      // The wheel message gives screen coordinates, unlike the button and move messages, so they
      // are converted before the zoom can hold that point.
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(Handle(), &at);
      const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
      // Two notches up multiply the zoom by 1.5625, and one down by 0.8.
      SetZoom(FZoom * std::pow(kWheelStep, notches), at);
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetFocus();
      // With the capture, the drag goes on when the pointer leaves the window, and the release of
      // the button arrives here as well.
      SetCapture(Handle());
      Press({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, (wParam & MK_CONTROL) != 0);
      return 0;
    case WM_MOUSEMOVE:
      if (FDragging || FDrawing) Drag({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      // Losing the capture to another window ends the drag as a release does. ReleaseCapture sends
      // WM_CAPTURECHANGED in turn; by then the capture is gone, so this is not repeated.
      if (GetCapture() == Handle()) ReleaseCapture();
      FDragging = 0;
      FDrawing = false;
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        POINT at;
        GetCursorPos(&at);
        ScreenToClient(Handle(), &at);
        // While an edge or the rectangle is dragged its shape stays, even if the pointer runs
        // ahead of it.
        const unsigned hit = FDragging ? FDragging : HitTest(at);
        LPCWSTR shape = IDC_CROSS;
        if (hit == eInside)
          shape = IDC_SIZEALL;
        else if (hit == (eLeft | eTop) || hit == (eRight | eBottom))
          shape = IDC_SIZENWSE;
        else if (hit == (eRight | eTop) || hit == (eLeft | eBottom))
          shape = IDC_SIZENESW;
        else if (hit & (eLeft | eRight))
          shape = IDC_SIZEWE;
        else if (hit & (eTop | eBottom))
          shape = IDC_SIZENS;
        SetCursor(LoadCursorW(nullptr, shape));
        return TRUE;
      }
      break;
    // Without this the dialog would use the arrow keys to move the focus and could take characters
    // as button shortcuts.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: {
      // The high bit of the state, which makes it negative, means that Shift is down.
      const int step = GetKeyState(VK_SHIFT) < 0 ? 10 : 1;
      switch (wParam) {
        case VK_LEFT: Nudge(-step, 0); return 0;
        case VK_RIGHT: Nudge(step, 0); return 0;
        case VK_UP: Nudge(0, -step); return 0;
        case VK_DOWN: Nudge(0, step); return 0;
      }
      break;
    }
    case WM_CHAR:
      switch (wParam) {
        case '+':
        case '=': SetZoom(FZoom * 2); return 0;
        case '-': SetZoom(FZoom / 2); return 0;
        case '0': Fit(); return 0;
        case '1': SetZoom(1); return 0;
      }
      break;
  }
  return TWinControl::WndProc(message, wParam, lParam);
}

TClipPicker::TClipPicker(TComponent* owner, const TBitmap& picture) : TForm(owner) {
  SetCaption("画像で範囲を指定");
  SetFont("ＭＳ Ｐゴシック", -12, SHIFTJIS_CHARSET);
  SetCenteredSize(656, 518);
  View = Placed(new TPickerView(this, picture), 8, 8, 624, 426);
  // ShowRect writes to LabelRect, so nothing may call Changed on the view until the next statement
  // has made the label.
  View->OnChange = [this] { ShowRect(); };
  LabelRect = Placed(new TLabel(this), 8, 446, 380, 16);
  ButtonFit = Placed(new TButton(this), 394, 442, 75, 25);
  ButtonFit->SetCaption("全体 (0)");
  ButtonFit->OnClick = [this] { View->Fit(); };
  OKBtn = Placed(new TButton(this), 476, 442, 75, 25);
  OKBtn->SetCaption("OK");
  OKBtn->ModalResult = mrOk;
  OKBtn->SetDefault();
  CancelBtn = Placed(new TButton(this), 557, 442, 75, 25);
  CancelBtn->SetCaption("ｷｬﾝｾﾙ");
  CancelBtn->ModalResult = mrCancel;
  CancelButton = CancelBtn;
  int order = 0;
  // Tab starts at the view, which also has the focus when the dialog opens, so its keys work at
  // once.
  for (TWinControl* control :
       {static_cast<TWinControl*>(View), static_cast<TWinControl*>(ButtonFit),
        static_cast<TWinControl*>(OKBtn), static_cast<TWinControl*>(CancelBtn)})
    control->SetTabOrder(order++);
  SetActiveControl(View);
  ScaleToScreen();
  View->SetAnchors(akLeft | akTop | akRight | akBottom);
  LabelRect->SetAnchors(akLeft | akBottom);
  for (TWinControl* control : {ButtonFit, OKBtn, CancelBtn})
    control->SetAnchors(akRight | akBottom);
}

void TClipPicker::ShowRect() {
  const moxRect& r = View->Rect();
  // Right and Bottom are shown as the last pixel inside: a rectangle from 10 to 20 reads Left 10,
  // Right 19 and is 10 wide. The subtractions are done in 64 bits so that extreme coordinates
  // cannot overflow.
  LabelRect->SetCaption("Left " + IntToStr(r.Left) + "  Top " + IntToStr(r.Top) + "  Right " +
                        IntToStr(std::int64_t(r.Right) - 1) + "  Bottom " +
                        IntToStr(std::int64_t(r.Bottom) - 1) + "   " +
                        IntToStr(std::int64_t(r.Right) - r.Left) + " x " +
                        IntToStr(std::int64_t(r.Bottom) - r.Top) + "   " +
                        IntToStr(std::llround(View->Zoom() * 100)) + "%");
}

// `rect` is both the rectangle to begin with and the answer. It is changed only when OK closes the
// dialog; otherwise the caller's value stays and the result is false.
bool TClipPicker::Pick(moxRect& rect) {
  View->SetRect(rect);
  // At full size, the rectangle's corner in view a little way in.
  View->SetZoom(1);
  // Has to follow SetZoom, which sets a scroll offset of its own to keep the window's centre in
  // place.
  View->ScrollTo(rect.Left - 16.0, rect.Top - 16.0);
  if (ShowModal() != mrOk) return false;
  rect = View->Rect();
  return true;
}
