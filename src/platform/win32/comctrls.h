// The common controls: list view in report view, status bar.
#pragma once
#include <functional>
#include <string>

#include "wincontrol.h"

// A report-view list: several rows may be selected, one holds the focus
// mark. Column headers do not react to clicks and captions are not edited
// in place. Row texts are file names and stay in the system's ANSI code
// page; column captions are UTF-8.
class TListView : public TWinControl {
 public:
  explicit TListView(TWinControl* parent);

  void AddColumn(const std::string& caption, int width);

  int Count() const;
  // Appends a row; returns its index.
  int AddItem(const std::string& caption);
  std::string ItemCaption(int index) const;
  void SetItemCaption(int index, const std::string& caption);
  // Text of the column after the caption column: sub 0 is column 1.
  std::string SubItem(int index, int sub) const;
  void SetSubItem(int index, int sub, const std::string& text);

  bool ItemSelected(int index) const;
  void SetItemSelected(int index, bool selected);
  bool ItemFocused(int index) const;
  void SetItemFocused(int index, bool focused);

  std::function<void()> OnDblClick;

 protected:
  LRESULT Notify(const NMHDR& header) override;

 private:
  std::string Text(int index, int column) const;
  void SetText(int index, int column, const std::string& text);
  bool State(int index, UINT mask) const;
  void SetState(int index, UINT mask, bool on);
};

// A status bar showing one text over its whole width, without size grip.
class TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TWinControl* parent);
  const std::string& SimpleText() const { return simpleText_; }
  void SetSimpleText(const std::string& text);

 private:
  std::string simpleText_;
};
