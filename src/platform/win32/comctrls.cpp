/*
 * Drives the system's list view and status bar through window messages, turning UTF-8 into UTF-16
 * on the way in and back on the way out. Rows, texts and selection live in the control and are
 * asked for afresh each time. WndProc steps in before the base class for row hints, the fill
 * column and the popup menu; Notify turns the control's notifications into callbacks and redraws
 * shortened paths. SetFillColumn has to be called once the columns have their widths, because
 * later resizing works from the slack it measures.
 */
#include "comctrls.h"

#include <algorithm>

#include <commctrl.h>
#include <windowsx.h>

#include <vector>

#include "hints.h"
#include "menus.h"
#include "pathtext.h"
#include "platform/filename.h"

TListView::TListView(TWinControl* parent) : TWinControl(parent) {
  CreateHandle(WC_LISTVIEWW, WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_NOSORTHEADER,
               WS_EX_CLIENTEDGE);
}

TListView::~TListView() = default;

void TListView::AddColumn(const std::string& caption, int width) {
  std::wstring text = Utf8ToWide(caption);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  // The structure wants a pointer to writable text, hence the local copy and not c_str().
  column.pszText = &text[0];
  column.cx = width;
  // The number of columns there are is the index of the next, so columns line up in the order they
  // are added.
  const int count = Header_GetItemCount(ListView_GetHeader(Handle()));
  SendMessageW(Handle(), LVM_INSERTCOLUMNW, WPARAM(count), reinterpret_cast<LPARAM>(&column));
}

// Scales each column by to/from: 100 pixels going from 96 to 144 become 150. The slack is in the
// same pixels and must follow, or the next Fill would size its column by the old scale. Both are
// done before the base class takes its turn.
void TListView::ChangeScale(int to, int from) {
  const int columns = Header_GetItemCount(ListView_GetHeader(Handle()));
  for (int i = 0; i < columns; ++i)
    ListView_SetColumnWidth(Handle(), i, MulDiv(ListView_GetColumnWidth(Handle(), i), to, from));
  FFillSlack = MulDiv(FFillSlack, to, from);
  TWinControl::ChangeScale(to, from);
}

namespace {
// Sums the column widths without column `except`; -1 leaves none out.
int ColumnsWidth(HWND list, int except) {
  int width = 0;
  const int columns = Header_GetItemCount(ListView_GetHeader(list));
  for (int i = 0; i < columns; ++i)
    if (i != except) width += ListView_GetColumnWidth(list, i);
  return width;
}
}  // namespace

// Remembers the width the columns do not cover, which Fill keeps free. A list 400 wide with
// columns of 100 and 250 has a slack of 50; grown to 500, the second column gets 500 - 50 - 100 =
// 350.
void TListView::SetFillColumn(int column) {
  FFillColumn = column;
  FFillSlack = Width() - ColumnsWidth(Handle(), -1);
}

void TListView::Fill() {
  const int width = Width() - FFillSlack - ColumnsWidth(Handle(), FFillColumn);
  // In a list too narrow for the other columns the difference is negative, and the column shrinks
  // to nothing.
  ListView_SetColumnWidth(Handle(), FFillColumn, std::max(0, width));
}

int TListView::Count() const { return int(SendMessageW(Handle(), LVM_GETITEMCOUNT, 0, 0)); }

// Returns the row where the item landed, -1 when the control refused it. With Sorted set, that is
// seldom the end, and the rows from there on move down by one.
int TListView::AddItem(const std::string& caption) {
  std::wstring text = Utf8ToWide(caption);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = Sorted ? SortedPosition(caption) : Count();
  item.pszText = text.empty() ? const_cast<wchar_t*>(L"") : &text[0];
  return int(SendMessageW(Handle(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

int TListView::CompareCaptions(const std::string& a, const std::string& b) {
  // Compares by the user's locale and not by character codes. SortedPosition relies on this same
  // order.
  return lstrcmpW(Utf8ToWide(a).c_str(), Utf8ToWide(b).c_str());
}

void TListView::DeleteItem(int index) { SendMessageW(Handle(), LVM_DELETEITEM, WPARAM(index), 0); }

// Binary search for the first row that sorts after the caption, so an equal one goes behind its
// equals: for b among a, b, b, c it tries row 2, then row 3, and returns 3. The rows must already
// be in CompareCaptions order.
int TListView::SortedPosition(const std::string& caption) const {
  int low = 0, high = Count();
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (CompareCaptions(ItemCaption(middle), caption) <= 0)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

int TListView::FindCaption(const std::string& text) const {
  const std::wstring wide = Utf8ToWide(text);
  LVFINDINFOW find{};
  find.flags = LVFI_STRING;
  find.psz = wide.c_str();
  // Starting after -1 searches from the first row. Without the partial flag the whole caption must
  // match, though not its case; -1 means none does.
  return int(SendMessageW(Handle(), LVM_FINDITEMW, WPARAM(-1), reinterpret_cast<LPARAM>(&find)));
}

std::string TListView::CaseBlindKey(const std::string& caption) {
  // The sort key of the comparison the search makes (lstrcmpiW's).
  const std::wstring wide = Utf8ToWide(caption);
  const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
  // With LCMAP_SORTKEY sizes count bytes, not characters, although the parameter is a wchar_t
  // pointer; a std::string of that size fits. The first call only asks for the size. An empty
  // caption makes it return 0, and the key is empty.
  const int size =
      LCMapStringW(LOCALE_USER_DEFAULT, flags, wide.c_str(), int(wide.size()), nullptr, 0);
  std::string key(std::size_t(std::max(size, 0)), '\0');
  if (size > 0)
    LCMapStringW(LOCALE_USER_DEFAULT, flags, wide.c_str(), int(wide.size()),
                 reinterpret_cast<wchar_t*>(&key[0]), size);
  return key;
}

std::string TListView::Text(int index, int column) const {
  // The control answers with the length it copied; a full buffer may mean more.
  for (std::size_t size = 512;; size *= 2) {
    std::vector<wchar_t> buffer(size);
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = int(size);
    const auto n = std::size_t(
        SendMessageW(Handle(), LVM_GETITEMTEXTW, WPARAM(index), reinterpret_cast<LPARAM>(&item)));
    // With a size of 512, a text of 510 characters is accepted (511 < 512), while 511 copied may
    // be a cut text, so it is asked for again with 1024.
    if (n + 1 < size) return WideToUtf8(std::wstring(buffer.data(), n));
  }
}

void TListView::SetText(int index, int column, const std::string& text) {
  std::wstring wide = Utf8ToWide(text);
  LVITEMW item{};
  item.iSubItem = column;
  // The cast is for the structure's type only; setting a text reads through this pointer.
  item.pszText = wide.empty() ? const_cast<wchar_t*>(L"") : &wide[0];
  SendMessageW(Handle(), LVM_SETITEMTEXTW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
}

std::string TListView::ItemCaption(int index) const { return Text(index, 0); }
void TListView::SetItemCaption(int index, const std::string& caption) {
  SetText(index, 0, caption);
}
// Sub-items count from 0 behind the caption: sub 0 is column 1.
std::string TListView::SubItem(int index, int sub) const { return Text(index, sub + 1); }
void TListView::SetSubItem(int index, int sub, const std::string& text) {
  SetText(index, sub + 1, text);
}

int TListView::ItemData(int index) const {
  // Zeroed first, so a row the control does not know answers 0.
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  SendMessageW(Handle(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return int(item.lParam);
}

bool TListView::State(int index, UINT mask) const {
  return (SendMessageW(Handle(), LVM_GETITEMSTATE, WPARAM(index), LPARAM(mask)) & mask) != 0;
}

// Only the bits in `mask` change; the row's other states stay. An index of -1 means every row at
// once, which SetAllSelected uses.
void TListView::SetState(int index, UINT mask, bool on) {
  LVITEMW item{};
  item.stateMask = mask;
  item.state = on ? mask : 0;
  SendMessageW(Handle(), LVM_SETITEMSTATE, WPARAM(index), reinterpret_cast<LPARAM>(&item));
}

bool TListView::ItemSelected(int index) const { return State(index, LVIS_SELECTED); }
void TListView::SetItemSelected(int index, bool selected) {
  SetState(index, LVIS_SELECTED, selected);
}
bool TListView::ItemFocused(int index) const { return State(index, LVIS_FOCUSED); }
void TListView::SetItemFocused(int index, bool focused) { SetState(index, LVIS_FOCUSED, focused); }
// Sets or clears focus and selection together and stores the row's number, all in one message to
// the control.
void TListView::MarkItem(int index, bool marked, int data) {
  LVITEMW item{};
  item.mask = LVIF_STATE | LVIF_PARAM;
  item.iItem = index;
  item.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
  item.state = marked ? item.stateMask : 0;
  item.lParam = data;
  SendMessageW(Handle(), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}
void TListView::SetAllSelected(bool selected) { SetState(-1, LVIS_SELECTED, selected); }

// Looks only at rows behind `after`. A walk starts with -1, passes each result back in, and ends
// when -1 is returned.
int TListView::NextSelected(int after) const {
  return int(SendMessageW(Handle(), LVM_GETNEXTITEM, WPARAM(after), MAKELPARAM(LVNI_SELECTED, 0)));
}

int TListView::FocusedIndex() const {
  return int(SendMessageW(Handle(), LVM_GETNEXTITEM, WPARAM(-1), MAKELPARAM(LVNI_FOCUSED, 0)));
}

void TListView::MakeVisible(int index) {
  const int top = ListView_GetTopIndex(Handle());
  // The page counts only rows that fit whole. With top row 10 and 20 to a page, rows 10 to 29 stay
  // where they are, and a half-shown row 30 is scrolled to.
  if (index >= top && index < top + ListView_GetCountPerPage(Handle())) return;
  // The row comes to the top: a walk down the rows scrolls a page at a
  // time, not at every row.
  RECT at{}, first{};
  ListView_GetItemRect(Handle(), index, &at, LVIR_BOUNDS);
  ListView_GetItemRect(Handle(), top, &first, LVIR_BOUNDS);
  // In report view the distance is in pixels, so it is the difference of the two rows' upper
  // edges; it is negative for a row above. Near the end of the list the scrolling stops early and
  // the row stays below the top.
  ListView_Scroll(Handle(), 0, at.top - first.top);
}

// Paints what is already marked as out of date, at once and without waiting for the message loop.
// It marks nothing itself.
void TListView::Repaint() { UpdateWindow(Handle()); }

// This is a switch, not a counter: with nested pairs the inner EndUpdate already turns drawing on
// again.
void TListView::BeginUpdate() { SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0); }

void TListView::EndUpdate() {
  SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
  // What changed while drawing was off left no mark, so the whole list is painted anew.
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TListView::TrackHint(WPARAM keys, LPARAM mousePosition) {
  LVHITTESTINFO hit{};
  hit.pt = {GET_X_LPARAM(mousePosition), GET_Y_LPARAM(mousePosition)};
  const int row = int(SendMessageW(Handle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  // Moves within one row end here, so OnInfoTip is asked once on entering a row and not at each
  // mouse move. Below the last row the number is -1 and the hint text empty.
  if (row == FHintRow) return;
  FHintRow = row;
  if (!FRowHint) {
    RECT client;
    GetClientRect(Handle(), &client);
    FRowHint =
        std::make_unique<THint>(Handle(), client, HFONT(SendMessageW(Handle(), WM_GETFONT, 0, 0)));
  }
  // The tip of the row left goes; the new row's comes after the usual pause.
  FRowHint->Hide();
  FRowHint->SetText(row >= 0 ? OnInfoTip(row) : "");
  FRowHint->Relay(WM_MOUSEMOVE, keys, mousePosition);
}

// PumpMessage asks for this table before it dispatches a key; a match comes back to WndProc below
// as WM_COMMAND.
HACCEL TListView::ShortCuts() const { return PopupMenu ? PopupMenu->ShortCuts() : nullptr; }

LRESULT TListView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Hints and filling only look on: both messages still reach the base class at the end.
  if (message == WM_MOUSEMOVE && OnInfoTip) TrackHint(wParam, lParam);
  if (message == WM_SIZE && FFillColumn >= 0) Fill();
  if (PopupMenu) {
    // HIWORD 1: from the accelerator table.
    if (message == WM_COMMAND && HIWORD(wParam) == 1 && lParam == 0) {
      PopupMenu->ShortCutPressed(LOWORD(wParam));
      return 0;
    }
    if (message == WM_CONTEXTMENU) {
      // The signed macros matter: on a monitor left of or above the main one the coordinates are
      // negative, and LOWORD would make them large positive ones.
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (lParam == -1) {
        // From the keyboard: at the focused row, or at the list's corner.
        RECT row{};
        const int focused = FocusedIndex();
        if (focused >= 0) ListView_GetItemRect(Handle(), focused, &row, LVIR_LABEL);
        at = {row.left, row.bottom};
        ClientToScreen(Handle(), &at);
      }
      PopupMenu->Popup(Handle(), at.x, at.y);
      return 0;
    }
  }
  return TWinControl::WndProc(message, wParam, lParam);
}

RECT TListView::TextArea(int index, int column) const {
  RECT r{};
  // LVIR_LABEL, because for column 0 the bounds would be those of the whole row.
  ListView_GetSubItemRect(Handle(), index, column, LVIR_LABEL, &r);
  // The list keeps about this much on either side of a cell's text.
  const int margin = 2 * GetSystemMetrics(SM_CXEDGE) + 2;
  r.left += margin;
  // A cell narrower than both margins gives an empty area, not one with its sides crossed. With an
  // edge of 2 the margin is 6, and a cell from 100 to 200 gives 106 to 194.
  r.right = std::max(r.left, r.right - margin);
  return r;
}

std::string TListView::ShownText(int index, int column) const {
  const std::string text = Text(index, column);
  if (column != FPathColumn) return text;
  const RECT area = TextArea(index, column);
  // Fitted to the same width as in DrawPathText, but measured through the window, as no paint is
  // under way here.
  return WideToUtf8(PathFitted(Handle(), Utf8ToWide(text), area.right - area.left));
}

// After the list drew the cell (its marks, its text cut at the end), the
// cell's text again, shortened in its folder part, over the old.
void TListView::DrawPathText(const NMLVCUSTOMDRAW& draw) const {
  const int index = int(draw.nmcd.dwItemSpec);
  const std::wstring text = Utf8ToWide(Text(index, draw.iSubItem));
  const RECT area = TextArea(index, draw.iSubItem);
  HDC dc = draw.nmcd.hdc;
  const std::wstring shown = PathFitted(dc, text, area.right - area.left);
  // The text fits whole, so what the list drew can stay.
  if (shown == text) return;
  // The cell's own background, where no text was drawn: the selection's,
  // or the list's.
  const COLORREF background = GetPixel(dc, area.left - 1, (area.top + area.bottom) / 2);
  // Judged by the colour on screen, not by the row's state: a selected row that the list paints in
  // another colour, as it may without the focus, gets the normal text colour.
  const bool selected = background == GetSysColor(COLOR_HIGHLIGHT);
  RECT behind = area;
  // A pixel more at each side covers glyph edges that reach out of the area; a pixel less above
  // and below spares the cell's rim.
  InflateRect(&behind, 1, -1);
  HBRUSH brush = CreateSolidBrush(background);
  FillRect(dc, &behind, brush);
  DeleteObject(brush);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT r = area;
  DrawTextW(dc, shown.c_str(), int(shown.size()), &r,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
}

// The two styles have opposite senses: the list's bit forbids clicks on the headers, while the
// header's own bit allows them. One is cleared where the other is set. The constructor starts with
// clicks forbidden.
void TListView::SetSortableHeaders(bool sortable) {
  const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
  SetWindowLongPtrW(Handle(), GWL_STYLE,
                    sortable ? style & ~LONG_PTR(LVS_NOSORTHEADER) : style | LVS_NOSORTHEADER);
  // Not every list passes the change on to its header.
  HWND header = ListView_GetHeader(Handle());
  const LONG_PTR headerStyle = GetWindowLongPtrW(header, GWL_STYLE);
  SetWindowLongPtrW(header, GWL_STYLE,
                    sortable ? headerStyle | HDS_BUTTONS : headerStyle & ~LONG_PTR(HDS_BUTTONS));
}

namespace {
// Makes the three-way answer the control wants out of a yes-or-no order by asking both ways round;
// neither before the other means equal. `less` carries the address of the caller's function, which
// is valid because SendMessageW returns only after the sort.
int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM less) {
  const auto& compare = *reinterpret_cast<const std::function<bool(int, int)>*>(less);
  return compare(int(a), int(b)) ? -1 : compare(int(b), int(a)) ? 1 : 0;
}
}  // namespace

// Writes the row's number alone; unlike MarkItem it leaves focus and selection as they are.
void TListView::SetData(int index, int data) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  item.lParam = data;
  SendMessageW(Handle(), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// `less` is given row indexes from before the sort, not the rows' numbers. It must compare values
// gathered beforehand, since the control's rows are in flux while it sorts. With numbers 40, 10,
// 30 the rows carry 0, 1, 2 meanwhile; sorted to 1, 2, 0 they get back 10, 30, 40.
void TListView::SortRows(const std::function<bool(int a, int b)>& less) {
  // The sort tells each row by its number, which for the time of the sort
  // is the row's index before it; the rows' own numbers go back after.
  const int count = Count();
  std::vector<int> data(std::size_t(std::max(count, 0)));
  for (int row = 0; row < count; ++row) {
    data[std::size_t(row)] = ItemData(row);
    SetData(row, row);
  }
  SendMessageW(Handle(), LVM_SORTITEMS, reinterpret_cast<WPARAM>(&less),
               reinterpret_cast<LPARAM>(&CompareRows));
  for (int row = 0; row < count; ++row) {
    const int before = ItemData(row);
    if (before >= 0 && before < count) SetData(row, data[std::size_t(before)]);
  }
}

LRESULT TListView::Notify(const NMHDR& header) {
  if (header.code == LVN_COLUMNCLICK && OnColumnClick)
    OnColumnClick(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
  if (header.code == NM_CUSTOMDRAW && FPathColumn >= 0) {
    const auto& draw = reinterpret_cast<const NMLVCUSTOMDRAW&>(header);
    // Each stage is sent only if the one before asked for it: the list's answer asks for rows, a
    // row's for cells, and the path cell's for a call after it is painted. Drawing any earlier
    // would be painted over by the list.
    switch (draw.nmcd.dwDrawStage) {
      case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
      case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
      case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        return draw.iSubItem == FPathColumn ? CDRF_NOTIFYPOSTPAINT : CDRF_DODEFAULT;
      case CDDS_ITEMPOSTPAINT | CDDS_SUBITEM:
        if (draw.iSubItem == FPathColumn) DrawPathText(draw);
        return CDRF_DODEFAULT;
      default: return CDRF_DODEFAULT;
    }
  }
  if (header.code == NM_DBLCLK && OnDblClick) OnDblClick();
  if (header.code == LVN_ITEMCHANGED && OnSelectItem) {
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    // This also arrives for focus and other changes; the exclusive or lets through only a flipped
    // selection bit. From focused (1) to focused and selected (3) it gives 2, and the callback
    // runs. For a change to all rows at once the control reports row -1, so a handler must expect
    // that.
    if ((change.uChanged & LVIF_STATE) && ((change.uOldState ^ change.uNewState) & LVIS_SELECTED))
      OnSelectItem(change.iItem, (change.uNewState & LVIS_SELECTED) != 0);
  }
  return 0;
}

TStatusBar::TStatusBar(TWinControl* parent) : TWinControl(parent) {
  // The form places it (Align); the bar must not move itself.
  CreateHandle(STATUSCLASSNAMEW, WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN);
  // Simple mode shows one text across the bar in place of separate parts; SetSimpleText writes to
  // that text through SB_SIMPLEID.
  SendMessageW(Handle(), SB_SIMPLE, TRUE, 0);
}

void TStatusBar::SetSimpleText(const std::string& text) {
  FSimpleText = text;
  // The converted string lives until the call returns, which is enough because the bar keeps its
  // own copy.
  SendMessageW(Handle(), SB_SETTEXTW, SB_SIMPLEID,
               reinterpret_cast<LPARAM>(Utf8ToWide(text).c_str()));
}
