/*
 * Compares a live form with tables of the design's positions at 96 DPI, scaled to the DPI the form
 * reports. One check goes through parents, edges, captions, window styles and fonts; a second uses
 * no table and only asks that nothing overlaps or sticks out; a third records bounds, grows the
 * window, tries to shrink it and expects the old bounds back. Values come partly from the form's
 * own properties and partly from the Win32 windows behind them, so a disagreement between the two
 * shows up. Failures are mostly EXPECTs, so one run reports many of them.
 */
#include "design_layout.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/filename.h"
#include "platform/win32/fonts.h"

int ExpectedDpi() {
  const char* given = std::getenv("KIVOTRA_EXPECT_DPI");
  // An unset variable means 96. A set one goes through atoi, so text that does not begin with a
  // number counts as 0.
  return given ? std::atoi(given) : 96;
}

// The layout of the design, at the form's DPI.
void ExpectDesignLayout(TForm1& f) {
  // Edges at the form's DPI: the design's at 96.
  const int dpi = f.PixelsPerInch();
  // MulDiv rounds to the nearest whole pixel, so 7 at 120 DPI (8.75) becomes 9.
  auto at = [dpi](int v) { return MulDiv(v, dpi, 96); };
  // A face wider than the designed one widens the clip fields (five digits
  // show whole) and moves their right column over by as much.
  const int grow = f.EditLeft->Width() - (at(40 + 41) - at(40));
  EXPECT_GE(grow, 0);
  struct Place {
    TWinControl* control;
    TWinControl* parent;
    // Relative to the parent, not to the form: Panel1 stands at 7 inside PanelImage, which itself
    // stands at 8.
    int left, top, width, height;
    const char* caption;
    // Factors for grow. With grow 6 at 96 DPI, EditTop (1, 1) is expected at 134 and 47 wide,
    // while EditLeft (0, 1) stays at 40 and is also 47 wide.
    int moved = 0, widened = 0;  // by grow
  };
  // The captions expect a form showing 640x480 with nothing clipped. Right and Bottom name the
  // last pixel inside, so 0 to 639 makes the width of 640.
  const Place places[] = {
      {f.PanelImage, &f, 8, 8, 185, 145, ""},
      {f.Panel1, f.PanelImage, 7, 7, 170, 130, ""},
      {f.ImageWindow, f.Panel1, 1, 1, 168, 128, ""},
      {f.GroupBoxImageInfo, &f, 8, 156, 185, 41, ""},
      {f.ButtonImageInfo, f.GroupBoxImageInfo, 16, 16, 153, 17, "640x480"},
      {f.GroupBox1, &f, 8, 200, 185, 97, "Clipping"},
      {f.EditLeft, f.GroupBox1, 40, 16, 41, 20, "0", 0, 1},
      {f.EditTop, f.GroupBox1, 128, 16, 41, 20, "0", 1, 1},
      {f.EditRight, f.GroupBox1, 40, 40, 41, 20, "639", 0, 1},
      {f.EditBottom, f.GroupBox1, 128, 40, 41, 20, "479", 1, 1},
      {f.EditWidth, f.GroupBox1, 40, 64, 41, 20, "640", 0, 1},
      {f.EditHeight, f.GroupBox1, 128, 64, 41, 20, "480", 1, 1},
      {f.ListViewClip, &f, 200, 8, 265, 241, ""},
      {f.EditSavePath, &f, 248, 264, 161, 20, ""},
      {f.ButtonBrowse, &f, 416, 262, 49, 25, "参照..."},
      {f.CheckGV, &f, 8, 308, 16, 17, ""},
      {f.ButtonGV, &f, 24, 304, 73, 25, "GV..."},
      {f.CheckSusie, &f, 104, 308, 16, 17, ""},
      {f.ButtonSusie, &f, 120, 304, 73, 25, "SusiePlugin..."},
      {f.ButtonRun, &f, 232, 304, 73, 25, "実行"},
      {f.ButtonCancel, &f, 312, 304, 73, 25, "キャンセル"},
      {f.ButtonHelp, &f, 392, 304, 73, 25, "ヘルプ"},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.caption);
    EXPECT_EQ(p.control->Parent(), p.parent);
    // Parent() is what the form's classes say; GetParent asks the system, which catches a window
    // created under another one.
    EXPECT_EQ(GetParent(p.control->Handle()), p.parent->Handle());
    EXPECT_EQ(p.control->Left(), at(p.left) + p.moved * grow);
    EXPECT_EQ(p.control->Top(), at(p.top));
    // A size is the distance between two scaled edges, not a scaled size. Panel1 at 120 DPI runs
    // from 9 (8.75) to 221 (221.25), so it is 212 wide; scaling its 170 alone would give 213 and
    // miss the edge by a pixel.
    EXPECT_EQ(p.control->Width(), at(p.left + p.width) - at(p.left) + p.widened * grow);
    EXPECT_EQ(p.control->Height(), at(p.top + p.height) - at(p.top));
    EXPECT_EQ(p.control->Caption(), p.caption);
    EXPECT_TRUE(p.control->Visible());
  }
  // Labels keep their rows and sit left of their fields, sized to their
  // text in the font the system gave them.
  struct Label {
    TLabel* label;
    TWinControl* field;
    // There is no left or width here: both depend on the font, so they are checked below as limits
    // rather than exact values.
    int top, height;
    const char* caption;
  };
  const Label labels[] = {
      {f.Label2, f.EditLeft, 20, 17, "Left"},        {f.Label1, f.EditTop, 20, 17, "Top"},
      {f.Label4, f.EditRight, 44, 17, "Right"},      {f.Label3, f.EditBottom, 44, 19, "Bottom"},
      {f.Label6, f.EditWidth, 68, 12, "Width"},      {f.Label8, f.EditHeight, 68, 12, "Height"},
      {f.Label5, f.EditSavePath, 269, 13, "出力先"},
  };
  for (const Label& l : labels) {
    SCOPED_TRACE(l.caption);
    EXPECT_EQ(l.label->Parent(), l.field->Parent());
    EXPECT_EQ(l.label->Caption(), l.caption);
    EXPECT_EQ(l.label->Top(), at(l.top));
    // The heights of these two labels are not compared, so the 12 in their rows is not used by any
    // check.
    if (l.label != f.Label6 && l.label != f.Label8) {
      EXPECT_EQ(l.label->Height(), at(l.top + l.height) - at(l.top));
    }
    EXPECT_GE(l.label->Left(), 0);
    // Never touching: at least two pixels between the label and its field.
    EXPECT_LE(l.label->Left() + l.label->Width(), l.field->Left() - 2);
    const std::wstring text = Utf8ToWide(l.caption);
    // A fresh DC holds the system's default font. The label's own font has to be selected before
    // measuring, and the old one put back before the DC is released.
    HDC dc = GetDC(l.label->Handle());
    HGDIOBJ old = SelectObject(
        dc, reinterpret_cast<HGDIOBJ>(SendMessageW(l.label->Handle(), WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(l.label->Handle(), dc);
    EXPECT_GE(l.label->Width(), size.cx);
  }
  for (TLabel* label : {f.Label2, f.Label1, f.Label4, f.Label3, f.Label5}) {
    // The type bits of a static control hold one number, not separate flags, so they are masked
    // and compared whole. SS_LEFT is 0 and could not be found with a plain bit test.
    EXPECT_EQ(GetWindowLongW(label->Handle(), GWL_STYLE) & SS_TYPEMASK, SS_CENTER)
        << label->Caption();
  }
  EXPECT_EQ(GetWindowLongW(f.Label6->Handle(), GWL_STYLE) & SS_TYPEMASK, SS_LEFT);

  // The preview and the hidden shape whose pen draws the frame.
  EXPECT_EQ(f.Image->Left(), at(1));
  EXPECT_EQ(f.Image->Top(), at(1));
  EXPECT_EQ(f.Image->Width(), at(1 + 168) - at(1));
  EXPECT_EQ(f.Image->Height(), at(1 + 128) - at(1));
  EXPECT_EQ(f.Image->AutoAlign(), aaCenter);
  EXPECT_EQ(f.Image->AutoZoom(), azLarge);
  EXPECT_EQ(f.Image->Color(), clBlack);
  // Unlike the controls, the shape is expected in plain design pixels at any DPI, so a form that
  // scales it along with the rest fails here.
  EXPECT_EQ(f.ShapeClip->BoundsRect.Left, 16);
  EXPECT_EQ(f.ShapeClip->BoundsRect.Top, 16);
  EXPECT_EQ(f.ShapeClip->BoundsRect.Right - f.ShapeClip->BoundsRect.Left, 137);
  EXPECT_EQ(f.ShapeClip->BoundsRect.Bottom - f.ShapeClip->BoundsRect.Top, 97);
  EXPECT_EQ(f.ShapeClip->Pen.Color, clWhite);
  EXPECT_EQ(f.ShapeClip->Pen.Style, TPenStyle::psDot);
  EXPECT_EQ(f.ShapeClip->Pen.Mode, TPenMode::pmXor);
  EXPECT_EQ(f.ShapeClip->Brush.Style, TBrushStyle::bsClear);

  // The list: report view, several rows selectable, plain headers, no editing.
  const LONG listStyle = GetWindowLongW(f.ListViewClip->Handle(), GWL_STYLE);
  // The view is a number within the masked bits, while the styles tested after it are single
  // flags.
  EXPECT_EQ(listStyle & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_FALSE(listStyle & LVS_SINGLESEL);
  EXPECT_TRUE(listStyle & LVS_NOSORTHEADER);
  EXPECT_FALSE(listStyle & LVS_EDITLABELS);
  const struct {
    const wchar_t* caption;
    int width;
  } columns[] = {{L"クリップファイル", 206}, {L"結果", 38}};
  for (int i = 0; i < 2; ++i) {
    wchar_t text[32] = {};
    LVCOLUMNW column{};
    // The mask names the fields the list fills in; the text goes into the buffer given by pszText
    // and cchTextMax.
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = text;
    column.cchTextMax = 32;
    // Without the column, text and width would have nothing to compare, so this one ASSERT leaves
    // the function and the checks after it do not run.
    ASSERT_TRUE(SendMessageW(f.ListViewClip->Handle(), LVM_GETCOLUMNW, WPARAM(i), LPARAM(&column)));
    EXPECT_STREQ(text, columns[i].caption);
    EXPECT_EQ(column.cx, at(columns[i].width));
  }
  // The list has to be empty, so this function must run before a test adds clips.
  EXPECT_EQ(f.ListViewClip->Count(), 0);

  // The status bar along the bottom edge, 22 high at 96 DPI, without size grip.
  RECT client;
  GetClientRect(f.Handle(), &client);
  EXPECT_EQ(f.StatusBar->Left(), 0);
  EXPECT_EQ(f.StatusBar->Top(), client.bottom - at(22));
  EXPECT_EQ(f.StatusBar->Width(), client.right);
  EXPECT_EQ(f.StatusBar->Height(), at(22));
  EXPECT_FALSE(GetWindowLongW(f.StatusBar->Handle(), GWL_STYLE) & SBARS_SIZEGRIP);
  EXPECT_TRUE(SendMessageW(f.StatusBar->Handle(), SB_ISSIMPLE, 0, 0));

  // Every control shows the form's font: 12 pixels at 96 DPI, Shift-JIS, and the
  // Japanese face itself or an installed Japanese stand-in.
  for (TWinControl* control :
       {static_cast<TWinControl*>(f.EditLeft), static_cast<TWinControl*>(f.ButtonRun),
        static_cast<TWinControl*>(f.Label5), static_cast<TWinControl*>(f.ListViewClip)}) {
    LOGFONTW font{};
    // GetObjectW gives the font as it was asked for, not the face the system chose to draw with.
    // That is why the name is looked up again below.
    GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(control->Handle(), WM_GETFONT, 0, 0)),
               sizeof font, &font);
    // A negative height asks for the height of the characters, without the leading that a cell
    // height includes. At 144 DPI the value is -18.
    EXPECT_EQ(font.lfHeight, at(-12));
    EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(InstalledFace(font.lfFaceName, SHIFTJIS_CHARSET), font.lfFaceName);
  }
}

// Every character of the text inside the edit's formatting rectangle,
// the edit scrolled to its start as it is when not being typed in.
bool ShowsWhole(TEdit& edit, const std::string& text) {
  // The text stays in the edit afterwards, so a caller that needs the old one puts it back. It
  // must hold at least one character, because the last one is looked up by its index.
  edit.SetText(text);
  SendMessageW(edit.Handle(), EM_SETSEL, 0, 0);
  RECT area;
  SendMessageW(edit.Handle(), EM_GETRECT, 0, LPARAM(&area));
  const auto last = int(text.size()) - 1;
  // This is where the last character starts, so its own width is added before comparing with the
  // right edge. For "19999" that is the character at index 4.
  const LRESULT at = SendMessageW(edit.Handle(), EM_POSFROMCHAR, WPARAM(last), 0);
  HDC dc = GetDC(edit.Handle());
  HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(edit.Handle(), WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str() + last, 1, &size);
  SelectObject(dc, old);
  ReleaseDC(edit.Handle(), dc);
  const LRESULT first = SendMessageW(edit.Handle(), EM_POSFROMCHAR, 0, 0);
  // Positions are signed 16-bit values. Without the cast to short, a first character scrolled to
  // -3 would read as 65533 and pass the test against the left edge.
  return short(LOWORD(first)) >= area.left && short(LOWORD(at)) + size.cx <= area.right;
}

namespace {
RECT BoundsOf(const TWinControl& c) {
  return {c.Left(), c.Top(), c.Left() + c.Width(), c.Top() + c.Height()};
}
}  // namespace

// Looks two levels deep: the form's direct children against the window and each other, then their
// children against the control they are in. Overlaps among the inner controls are not compared.
void ExpectEveryControlWhole(TForm1& f) {
  std::vector<TWinControl*> children = f.Controls();
  RECT client;
  GetClientRect(f.Handle(), &client);
  for (TWinControl* c : children) {
    SCOPED_TRACE(c->Caption());
    const RECT r = BoundsOf(*c);
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, client.right);
    EXPECT_LE(r.bottom, client.bottom);
    for (TWinControl* other : children) {
      if (other == c) continue;
      RECT both;
      const RECT o = BoundsOf(*other);
      // Right and bottom lie just outside a control, so neighbours that share an edge do not count
      // as overlapping.
      EXPECT_FALSE(IntersectRect(&both, &r, &o)) << "overlaps " << other->Caption();
    }
    // And what is inside it stays inside it.
    RECT inner;
    // BoundsOf gives positions within the parent, and a client area starts at 0, 0, so the two
    // compare without conversion.
    GetClientRect(c->Handle(), &inner);
    for (TWinControl* grandchild : c->Controls()) {
      const RECT g = BoundsOf(*grandchild);
      EXPECT_TRUE(g.left >= 0 && g.top >= 0 && g.right <= inner.right && g.bottom <= inner.bottom)
          << grandchild->Caption() << " sticks out";
    }
  }
  for (TEdit* edit :
       {f.EditLeft, f.EditTop, f.EditRight, f.EditBottom, f.EditWidth, f.EditHeight}) {
    // ShowsWhole overwrites the field, so its text is kept here and restored for the checks that
    // follow.
    const std::string before = edit->Text();
    EXPECT_TRUE(ShowsWhole(*edit, "19999"));
    edit->SetText(before);
  }
}

void ExpectResizingMovesTheListTheOutputRowAndTheButtons(TForm1& f) {
  // The form must have its designed size on entry, because this size is also expected below as the
  // smallest one allowed.
  const int width = f.Width(), height = f.Height();
  struct Seen {
    TWinControl* control;
    RECT before;
    // ButtonRun with 1, 1, 0, 0 moves by the whole growth and keeps its size; ListViewClip with 0,
    // 0, 1, 1 stays where it is and grows both ways.
    int dx, dy, dw, dh;  // how it follows the growth, 0 or 1
  };
  std::vector<Seen> seen = {
      {f.ListViewClip, {}, 0, 0, 1, 1},      {f.Label5, {}, 0, 1, 0, 0},
      {f.EditSavePath, {}, 0, 1, 1, 0},      {f.ButtonBrowse, {}, 1, 1, 0, 0},
      {f.CheckGV, {}, 0, 1, 0, 0},           {f.ButtonGV, {}, 0, 1, 0, 0},
      {f.CheckSusie, {}, 0, 1, 0, 0},        {f.ButtonSusie, {}, 0, 1, 0, 0},
      {f.ButtonRun, {}, 1, 1, 0, 0},         {f.ButtonCancel, {}, 1, 1, 0, 0},
      {f.ButtonHelp, {}, 1, 1, 0, 0},        {f.PanelImage, {}, 0, 0, 0, 0},
      {f.GroupBoxImageInfo, {}, 0, 0, 0, 0}, {f.GroupBox1, {}, 0, 0, 0, 0},
  };
  for (Seen& s : seen) s.before = BoundsOf(*s.control);
  const int column = ListView_GetColumnWidth(f.ListViewClip->Handle(), 0);
  // Real pixels, not scaled by DPI. They are added to the outer size, and since the frame stays
  // the same the client area grows by as much.
  constexpr int kGrowX = 200, kGrowY = 150;
  SetWindowPos(f.Handle(), nullptr, 0, 0, width + kGrowX, height + kGrowY,
               SWP_NOMOVE | SWP_NOZORDER);
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.control->Caption());
    const RECT now = BoundsOf(*s.control);
    EXPECT_EQ(now.left, s.before.left + s.dx * kGrowX);
    EXPECT_EQ(now.top, s.before.top + s.dy * kGrowY);
    EXPECT_EQ(now.right - now.left, s.before.right - s.before.left + s.dw * kGrowX);
    EXPECT_EQ(now.bottom - now.top, s.before.bottom - s.before.top + s.dh * kGrowY);
  }
  // The file name column takes up the whole growth; sharing it with the results column would fail
  // here.
  EXPECT_EQ(ListView_GetColumnWidth(f.ListViewClip->Handle(), 0), column + kGrowX);
  RECT client;
  GetClientRect(f.Handle(), &client);
  EXPECT_EQ(f.StatusBar->Top() + f.StatusBar->Height(), client.bottom);
  EXPECT_EQ(f.StatusBar->Width(), client.right);

  // Never smaller than designed, so every control stays whole.
  SetWindowPos(f.Handle(), nullptr, 0, 0, 100, 80, SWP_NOMOVE | SWP_NOZORDER);
  MINMAXINFO limits{};
  // The form answers by writing into the structure. It starts at zero, so a form that sets no
  // limit fails.
  SendMessageW(f.Handle(), WM_GETMINMAXINFO, 0, LPARAM(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, width);
  EXPECT_EQ(limits.ptMinTrackSize.y, height);
  SetWindowPos(f.Handle(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  for (const Seen& s : seen) {
    const RECT now = BoundsOf(*s.control);
    // Exact equality shows that nothing drifts: a control that lost even one pixel while the
    // window changed size would fail.
    EXPECT_TRUE(EqualRect(&now, &s.before)) << s.control->Caption() << " is not back";
  }
  EXPECT_EQ(ListView_GetColumnWidth(f.ListViewClip->Handle(), 0), column);
}
