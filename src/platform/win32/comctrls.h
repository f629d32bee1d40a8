// The common controls: list view in report view, status bar.
#pragma once
#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>

#include "wincontrol.h"

class TPopupMenu;
class THint;

// A report-view list: several rows may be selected, one holds the focus
// mark. Column headers react to clicks only when made sortable; captions are not edited
// in place. Texts are UTF-8.
class TListView : public TWinControl {
 public:
  explicit TListView(TWinControl* parent);
  ~TListView() override;

  void AddColumn(const std::string& caption, int width);
  // The column that takes up what the list gains or loses in width from
  // now on.
  void SetFillColumn(int column);
  // A column of file names: each gives way in its folder part where the
  // column is too narrow for it (pathtext.h), not at its end.
  void SetPathColumn(int column) { FPathColumn = column; }
  // A cell's text as the list shows it.
  std::string ShownText(int index, int column) const;
  // Headers that are pressed like buttons and tell OnColumnClick.
  void SetSortableHeaders(bool sortable);
  std::function<void(int column)> OnColumnClick;
  // Puts the rows in the order of `less`, which compares rows by their
  // index before the sort; selection, focus and numbers go with the rows.
  void SortRows(const std::function<bool(int a, int b)>& less);

  void ChangeScale(int to, int from) override;

  int Count() const;
  // Appends a row, or with Sorted inserts it at its place; returns its index.
  int AddItem(const std::string& caption);
  void DeleteItem(int index);
  // Rows kept in ascending order of caption by AddItem, compared with the
  // system's locale-aware, case-sensitive comparison (CompareCaptions).
  bool Sorted = false;
  static int CompareCaptions(const std::string& a, const std::string& b);
  // Where a row with this caption would go in the sorted rows: after every
  // caption that sorts before it or equal to it.
  int SortedPosition(const std::string& caption) const;
  // The control's exact text search: the first row whose whole caption
  // equals text, letter case aside; -1 when none.
  int FindCaption(const std::string& text) const;
  // Equal for two captions exactly when the system's case-blind comparison,
  // which FindCaption's search uses, takes them as equal.
  static std::string CaseBlindKey(const std::string& caption);
  std::string ItemCaption(int index) const;
  void SetItemCaption(int index, const std::string& caption);
  // Text of the column after the caption column: sub 0 is column 1.
  std::string SubItem(int index, int sub) const;
  void SetSubItem(int index, int sub, const std::string& text);
  // A number the program keeps with a row (MarkItem sets it); 0 for a new row.
  int ItemData(int index) const;

  bool ItemSelected(int index) const;
  void SetItemSelected(int index, bool selected);
  bool ItemFocused(int index) const;
  void SetItemFocused(int index, bool focused);
  // The focus and selection marks both on or both off, and the row's
  // number, in one change of the row: drawn once, not once for each.
  void MarkItem(int index, bool marked, int data);
  void SetAllSelected(bool selected);
  // The first selected row after `after` (from the top with -1); -1 when none.
  int NextSelected(int after = -1) const;
  int FocusedIndex() const;
  // Scrolls a row that is out of view to the top of the view.
  void MakeVisible(int index);
  // Paints what has changed now, not when the queue gets to it.
  void Repaint();
  // Between the two the list is not drawn; EndUpdate draws it afresh.
  void BeginUpdate();
  void EndUpdate();

  HACCEL ShortCuts() const override;

  std::function<void()> OnDblClick;
  // A row was selected or lost its selection.
  std::function<void(int index, bool selected)> OnSelectItem;
  // The tooltip of the row under the mouse, UTF-8; empty shows none.
  std::function<std::string(int index)> OnInfoTip;
  // Opens on a right click or the menu key; its shortcuts work while the
  // list has the focus.
  TPopupMenu* PopupMenu = nullptr;

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT Notify(const NMHDR& header) override;

 private:
  std::string Text(int index, int column) const;
  void SetText(int index, int column, const std::string& text);
  bool State(int index, UINT mask) const;
  void SetState(int index, UINT mask, bool on);
  void TrackHint(WPARAM keys, LPARAM mousePosition);

  std::unique_ptr<THint> FRowHint;
  int FHintRow = -1;
  void Fill();
  int FFillColumn = -1;
  int FPathColumn = -1;
  // The room for a cell's text, without the margins the list keeps.
  RECT TextArea(int index, int column) const;
  void DrawPathText(const NMLVCUSTOMDRAW& draw) const;
  void SetData(int index, int data);
  int FFillSlack = 0;  // of the width, beside the columns
};

// A status bar showing one text over its whole width, without size grip.
class TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TWinControl* parent);
  const std::string& SimpleText() const { return FSimpleText; }
  void SetSimpleText(const std::string& text);

 private:
  std::string FSimpleText;
};
