// The main window, created for real and driven through its messages.
#include "mainform.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "design_layout.h"
#include "dialog_answerer.h"
#include "main_window_fixture.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/filename.h"
#include "platform/win32/fonts.h"
#include "platform/win32/settings.h"
#include "talpavcl/support/helpfile.h"
#include "window_testing.h"

namespace {

const char kIdleStatus[] = "ファイルをドラッグ＆ドロップして下さい";
using Texts = std::vector<std::string>;

// The fixture starts each test with an open form. The helpers below act as the user's keyboard and
// eyes: typing alone proves little, since a field's text takes effect when the field is left or
// Enter is pressed.
class MainWindow : public MainWindowFixture {
 protected:
  // The order is left, top, right, bottom, width, height. The right and bottom fields name the
  // last column and row, while ClipRect holds the edges one past them: moxRect(0, 0, 640, 480)
  // reads 0, 0, 639, 479, 640, 480.
  Texts Fields() const {
    return {form->EditLeft->Text(),   form->EditTop->Text(),   form->EditRight->Text(),
            form->EditBottom->Text(), form->EditWidth->Text(), form->EditHeight->Text()};
  }
  // Focuses the field and types the text over what it held.
  void TypeInto(TEdit* edit, const std::wstring& text) {
    edit->SetFocus();
    Type(edit->Handle(), text);
  }
  // The list takes the focus, so whichever field had it is left and its text is applied. Pump then
  // lets the messages this caused be handled before the caller checks anything. A test that wants
  // to see a repaint still pending must move the focus itself and not call this.
  void Leave() {
    form->ListViewClip->SetFocus();
    Pump();
  }
  bool PreviewNeedsPaint() const {
    RECT r;
    // The FALSE keeps the query from erasing the background, and asking does not validate the
    // region, so the pending paint is still there afterwards.
    return GetUpdateRect(form->ImageWindow->Handle(), &r, FALSE) != FALSE;
  }
  // What the preview shows on the screen, painted afresh.
  void CapturePreview(TBitmap& screen) const {
    InvalidateRect(form->ImageWindow->Handle(), nullptr, FALSE);
    // UpdateWindow has the paint done at once instead of when the message queue runs empty, so the
    // copy below cannot catch an older image.
    UpdateWindow(form->ImageWindow->Handle());
    screen.SetSize(168, 128);
    HDC dc = GetDC(form->ImageWindow->Handle());
    BitBlt(screen.DC(), 0, 0, 168, 128, dc, 0, 0, SRCCOPY);
    ReleaseDC(form->ImageWindow->Handle(), dc);
    // GDI may hold drawing calls back in a batch. Callers read the pixels through ScanLine, so the
    // copy has to be finished first.
    GdiFlush();
  }
};

HWND Focus() { return GetFocus(); }

}  // namespace

// The program's icon in the title bar and the task bar, each at the size
// the system asks for (the tests carry the program's icon).
TEST_F(MainWindow, ShowsTheProgramsIconAtTheSystemsSizes) {
  for (auto [which, metric] :
       {std::pair<WPARAM, int>{ICON_BIG, SM_CXICON}, {ICON_SMALL, SM_CXSMICON}}) {
    // The handle still belongs to the window, so it is not destroyed here.
    const auto icon = reinterpret_cast<HICON>(SendMessageW(form->Handle(), WM_GETICON, which, 0));
    ASSERT_TRUE(icon) << which;
    ICONINFO parts{};
    ASSERT_TRUE(GetIconInfo(icon, &parts));
    BITMAP colour{};
    GetObjectW(parts.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, GetSystemMetrics(metric)) << which;
    // GetIconInfo makes new copies of both bitmaps, and the caller has to delete them.
    DeleteObject(parts.hbmColor);
    DeleteObject(parts.hbmMask);
  }
}

TEST_F(MainWindow, OpensWithTheDefaultRectangleAndTexts) {
  EXPECT_EQ(form->ClipRect(), moxRect(0, 0, 640, 480));
  EXPECT_EQ(Fields(), (Texts{"0", "0", "639", "479", "640", "480"}));
  // Before a file is loaded the caption has two numbers; a loaded picture adds its depth as a
  // third, as in 320x200x24.
  EXPECT_EQ(form->ButtonImageInfo->Caption(), "640x480");
  EXPECT_EQ(form->GroupBoxImageInfo->Caption(), "");
  EXPECT_EQ(form->StatusBar->SimpleText(), kIdleStatus);
  EXPECT_FALSE(form->Running());
  EXPECT_FALSE(form->CancelRequested());
  EXPECT_TRUE(GetWindowLongW(form->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_TRUE(GetWindowLongW(form->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_TRUE(form->CheckGV->Checked());
  EXPECT_TRUE(form->CheckSusie->Checked());
  EXPECT_TRUE(form->Image->GVEnable());
  EXPECT_TRUE(form->Image->SusieEnable());
  EXPECT_EQ(Focus(), form->ListViewClip->Handle());

  EXPECT_EQ(form->Caption(), "Kivotra");
  EXPECT_EQ(form->Width(), 480);
  EXPECT_EQ(form->Height(), 384);
  // The window opens centred. On a screen 1280 pixels wide the left edge is (1280 - 480) / 2 =
  // 400.
  EXPECT_EQ(form->Left(), (GetSystemMetrics(SM_CXSCREEN) - 480) / 2);
  EXPECT_EQ(form->Top(), (GetSystemMetrics(SM_CYSCREEN) - 384) / 2);

  // The help file is the program's own path with the extension HLP.
  const std::string module = ModuleFileName();
  // The length must be known first: on a shorter path, size() - 4 would wrap around to a huge
  // position and substr would throw.
  ASSERT_GT(module.size(), 4u);
  ASSERT_EQ(module.substr(module.size() - 4), ".exe");
  // Dropping three characters keeps the dot, so a path ending in "x.exe" becomes one ending in
  // "x.HLP".
  EXPECT_EQ(Application->HelpFile, module.substr(0, module.size() - 3) + "HLP");
}

// At the screen's DPI: the tests run at 144 and 192 DPI too.
TEST_F(MainWindow, EveryComponentSitsWhereTheLayoutPutsIt) {
  ASSERT_EQ(form->PixelsPerInch(), ExpectedDpi());
  ExpectDesignLayout(*form);
  // The fixed pixel sizes hold at 96 DPI; at the other scales the layout check above stands alone.
  if (form->PixelsPerInch() == 96) {
    // The whole window: 480 by 384 outside.
    EXPECT_EQ(form->Width(), 480);
    EXPECT_EQ(form->Height(), 384);
  }
  ExpectEveryControlWhole(*form);
}

TEST_F(MainWindow, ResizingMovesTheListTheOutputRowAndTheButtons) {
  ExpectResizingMovesTheListTheOutputRowAndTheButtons(*form);
}

TEST_F(MainWindow, TabWalksTheWindowsTabOrder) {
  TForm1& f = *form;
  // The walk begins at the list, which has the focus when the window opens, so the list comes last
  // here and closes the circle.
  const TWinControl* order[] = {
      f.EditSavePath, f.ButtonBrowse, f.ButtonGV,     f.ButtonSusie, f.ButtonImageInfo, f.CheckGV,
      f.CheckSusie,   f.ButtonRun,    f.ButtonCancel, f.ButtonHelp,  f.EditLeft,        f.EditTop,
      f.EditRight,    f.EditBottom,   f.EditWidth,    f.EditHeight,  f.ListViewClip};
  ASSERT_EQ(Focus(), f.ListViewClip->Handle());
  for (const TWinControl* expected : order) {
    // Each key goes to whatever has the focus now, so one wrong stop would shift all the later
    // ones. That is why the check after it ends the test.
    PressKey(Focus(), VK_TAB);
    ASSERT_EQ(Focus(), expected->Handle()) << "after " << expected->Caption();
  }
  PressKey(Focus(), VK_TAB, /*shift=*/true);
  EXPECT_EQ(Focus(), f.EditHeight->Handle());
  EXPECT_EQ(f.ClipRect(), moxRect(0, 0, 640, 480));  // walking through the fields changes nothing
}

// The pixels of a control as the screen shows them.
std::vector<COLORREF> Shown(const TWinControl& control) {
  // Any paint still pending is carried out first; otherwise GetPixel would read the look from
  // before the last change.
  UpdateWindow(control.Handle());
  std::vector<COLORREF> pixels;
  HDC dc = GetDC(control.Handle());
  RECT r;
  GetClientRect(control.Handle(), &r);
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) pixels.push_back(GetPixel(dc, x, y));
  ReleaseDC(control.Handle(), dc);
  return pixels;
}

TEST_F(MainWindow, TheCheckBoxesWithoutCaptionsShowWhenTheyHaveTheFocus) {
  TForm1& f = *form;
  for (TCheckBox* box : {f.CheckGV, f.CheckSusie}) {
    SCOPED_TRACE(box == f.CheckGV ? "CheckGV" : "CheckSusie");
    // Taken while the list has the focus: from the window's opening for the first box, and from
    // the end of the previous round for the second.
    const std::vector<COLORREF> unfocused = Shown(*box);
    // Reached by Tab, as a keyboard user reaches it.
    f.SelectNext(box, /*forward=*/false);
    PressKey(Focus(), VK_TAB);
    ASSERT_EQ(Focus(), box->Handle());
    Pump();
    const std::vector<COLORREF> focused = Shown(*box);
    EXPECT_NE(focused, unfocused) << "no focus mark";
    f.ListViewClip->SetFocus();
    Pump();
    EXPECT_EQ(Shown(*box), unfocused) << "the mark stays after the focus left";
  }
}

// A minus sign takes up room as a digit does, so -9999 is tried as a text of five characters too.
TEST_F(MainWindow, TheClipFieldsShowFiveDigitsWhole) {
  TForm1& f = *form;
  for (TEdit* edit : {f.EditLeft, f.EditTop, f.EditRight, f.EditBottom, f.EditWidth, f.EditHeight})
    for (const char* text : {"19999", "88888", "-9999"})
      EXPECT_TRUE(ShowsWhole(*edit, text)) << text;
}

TEST_F(MainWindow, TabOrEnterIntoAFieldSelectsItsTextSoTypingReplacesIt) {
  TForm1& f = *form;
  struct Step {
    const char* how;
    TEdit* from;
    UINT key;
    bool shift;
    TEdit* into;
    Texts fields;  // after typing 7 there and leaving the field by Tab
  };
  // The steps build on one another. Width 7 from left 0 puts the last column at 0 + 7 - 1 = 6. Top
  // 7 keeps the bottom at 479, so the height becomes 479 - 7 + 1 = 473. Bottom 7 with top 7 then
  // leaves a height of 1.
  const Step steps[] = {
      {"Shift+Tab", f.EditHeight, VK_TAB, true, f.EditWidth, {"0", "0", "6", "479", "7", "480"}},
      {"Tab", f.EditLeft, VK_TAB, false, f.EditTop, {"0", "7", "6", "479", "7", "473"}},
      {"Enter", f.EditRight, VK_RETURN, false, f.EditBottom, {"0", "7", "6", "7", "7", "1"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.how);
    s.from->SetFocus();
    Pump();
    PressKey(s.from->Handle(), s.key, s.shift);
    ASSERT_EQ(Focus(), s.into->Handle());
    // Without selectAll the key relies on the selection the field made when it was entered. Had it
    // made none, the 7 would join the old digits instead of replacing them.
    Type(s.into->Handle(), L"7", /*selectAll=*/false);
    EXPECT_EQ(s.into->Text(), "7");
    PressKey(s.into->Handle(), VK_TAB);
    EXPECT_EQ(Fields(), s.fields);
  }
}

TEST_F(MainWindow, ALongFileNameShowsInFullAsTheTooltipOfItsRowAndOfTheCaption) {
  TForm1& f = *form;
  const std::string name =
      "C:\\" + std::string(6, 'd') + "\\a picture with a name far longer than the box.bmp";
  f.ShowFile(name);  // missing: the caption names it all the same
  EXPECT_EQ(f.GroupBoxImageInfo->Caption(), name);
  // The point lies inside the caption text, in the form's coordinates, and the form's own window
  // is the one asked for the tip.
  POINT caption{f.GroupBoxImageInfo->Left() + 30, f.GroupBoxImageInfo->Top() + 4};
  EXPECT_EQ(ToolTipAt(f.Handle(), caption), name);

  f.AddFiles({name});
  RECT row{};
  // LVIR_LABEL gives the rectangle of the row's text, in the list's client coordinates, so 20
  // pixels in from its left is on the name.
  ListView_GetItemRect(f.ListViewClip->Handle(), 0, &row, LVIR_LABEL);
  EXPECT_EQ(ToolTipAt(f.ListViewClip->Handle(), {row.left + 20, (row.top + row.bottom) / 2}), name);
}

TEST_F(MainWindow, ARowsTooltipDrawsEveryCharacterOfTheName) {
  // "_" and " " look alike when the tip's font lacks the underscore.
  TForm1& f = *form;
  // The two names differ in one character, so any difference between the drawn tips comes from it.
  const std::string names[] = {"C:\\p_rgb.ppm", "C:\\p rgb.ppm"};
  f.AddFiles({names[0], names[1]});
  std::vector<std::uint32_t> drawn[2];
  for (int i = 0; i < 2; ++i) {
    RECT row{};
    // The row is looked up by its caption, so the test does not depend on the order in which the
    // list keeps the files.
    ListView_GetItemRect(f.ListViewClip->Handle(), f.ListViewClip->FindCaption(names[i]), &row,
                         LVIR_LABEL);
    ASSERT_EQ(ToolTipAt(f.ListViewClip->Handle(), {row.left + 20, (row.top + row.bottom) / 2}),
              names[i]);
    drawn[i] = ShownToolTipPixels();
    // An empty capture would differ from a full one and let the final comparison succeed without
    // comparing any text.
    ASSERT_FALSE(drawn[i].empty());
  }
  EXPECT_NE(drawn[0], drawn[1]);
}

TEST_F(MainWindow, FieldsApplyToTheRectangleWhenLeftOrOnEnter) {
  TForm1& f = *form;
  enum How { kLeave, kEnter };
  struct Step {
    TEdit* field;
    const wchar_t* typed;
    How how;
    // All six texts after the step, starting from where the previous step ended.
    Texts fields;
    // Read for kEnter steps; the kLeave steps carry null here.
    TWinControl* focusAfterEnter;
  };
  // Left and top move one edge and leave the opposite one alone: left 100 gives a width of 639 -
  // 100 + 1 = 540. Width and height move the right or bottom edge: width 200 gives 100 + 200 - 1 =
  // 299. An edge may pass its opposite, so right 50 gives a width of 50 - 100 + 1 = -49. Both $10
  // and 0x1F are read as hexadecimal, 16 and 31.
  const Step steps[] = {
      {f.EditLeft, L"100", kLeave, {"100", "0", "639", "479", "540", "480"}, nullptr},
      {f.EditWidth, L"200", kEnter, {"100", "0", "299", "479", "200", "480"}, f.EditHeight},
      {f.EditRight, L"50", kLeave, {"100", "0", "50", "479", "-49", "480"}, nullptr},
      {f.EditTop, L" $10", kLeave, {"100", "16", "50", "479", "-49", "464"}, nullptr},
      {f.EditHeight, L"100", kEnter, {"100", "16", "50", "115", "-49", "100"}, f.ListViewClip},
      {f.EditBottom, L"-5", kLeave, {"100", "16", "50", "-5", "-49", "-20"}, nullptr},
      {f.EditLeft, L"0x1F", kEnter, {"31", "16", "50", "-5", "20", "-20"}, f.EditTop},
      // Right is one past the typed column: the largest column it can be is 2147483646.
      {f.EditRight,
       L"2147483646",
       kLeave,
       {"31", "16", "2147483646", "-5", "2147483616", "-20"},
       nullptr},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.field->Caption() << " <- " << WideToUtf8(s.typed));
    TypeInto(s.field, s.typed);
    if (s.how == kLeave) {
      Leave();
    } else {
      PressKey(s.field->Handle(), VK_RETURN);
      EXPECT_EQ(Focus(), s.focusAfterEnter->Handle());
    }
    EXPECT_EQ(Fields(), s.fields);
  }
  // The exclusive edges are one past the fields: 2147483646 + 1 is INT32_MAX, and -5 + 1 is -4.
  EXPECT_EQ(f.ClipRect(), moxRect(31, 16, INT32_MAX, -4));
}

// An input method left on gives full-width digits and signs; a paste may
// bring blanks around the number. Both are the number they show.
TEST_F(MainWindow, FullWidthDigitsAndBlanksAroundANumberAreTheNumber) {
  // Created before the typing, so that a message box would be answered and recorded instead of
  // stopping the test.
  DialogAnswerer boxes;
  TypeInto(form->EditTop, L"\uFF11\uFF12");  // １２
  Leave();
  TypeInto(form->EditLeft, L"\u3000\uFF0D\uFF13 ");  // 　－３
  Leave();
  TypeInto(form->EditWidth, L"  100 ");
  Leave();
  // The text after << is evaluated when the check fails, that is, when there is at least one box,
  // so index 0 exists then.
  EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Texts()[0];
  // Top 12 leaves a height of 479 - 12 + 1 = 468. Left is -3 when the width 100 is applied, so the
  // last column is -3 + 100 - 1 = 96.
  EXPECT_EQ(Fields(), (Texts{"-3", "12", "96", "479", "100", "468"}));
  EXPECT_EQ(form->ClipRect(), moxRect(-3, 12, 97, 480));
}

TEST_F(MainWindow, TextThatIsNoNumberIsReportedAndChangesNothing) {
  TForm1& f = *form;
  // What the six fields could not show is refused as -r refuses it, never
  // wrapped around: a message, and nothing changes.
  {
    // This answerer ends with the block, so the one created after it starts with an empty record.
    DialogAnswerer boxes;
    // Each value fits in 32 bits by itself, but something derived from it does not. Right
    // 2147483647 needs an exclusive edge of 2147483648; height -2147483648 from top 0 puts the
    // last row at -2147483649; left -2147483648 gives a width of 639 + 2147483648 + 1.
    const struct {
      TEdit* field;
      const wchar_t* typed;
      const char* text;
    } cases[] = {
        {f.EditRight, L"2147483647", "2147483647"},
        {f.EditBottom, L"0x7FFFFFFF", "0x7FFFFFFF"},
        {f.EditHeight, L"-2147483648", "-2147483648"},  // the last row would be above -2147483648
        {f.EditLeft, L"-2147483648", "-2147483648"},    // the width would be 2147484288
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text);
      const std::size_t before = boxes.Boxes().size();
      TypeInto(c.field, c.typed);
      Leave();
      ASSERT_EQ(boxes.Boxes().size(), before + 1);
      // The message quotes the text as it was typed, so 0x7FFFFFFF is not turned into decimal.
      EXPECT_EQ(boxes.Boxes().back().text, std::string("'") + c.text + "' は範囲外の値です");
      EXPECT_EQ(f.ClipRect(), moxRect(0, 0, 640, 480));
      // The field gets back by hand the text that belongs to the default rectangle, so that the
      // next case and the check after the loop start from it.
      c.field->SetText(c.field == f.EditLeft     ? "0"
                       : c.field == f.EditRight  ? "639"
                       : c.field == f.EditHeight ? "480"
                                                 : "479");
    }
  }
  EXPECT_EQ(Fields(), (Texts{"0", "0", "639", "479", "640", "480"}));

  DialogAnswerer boxes;
  TypeInto(f.EditTop, L"abc");
  Leave();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "'abc' は整数ではありません");
  EXPECT_EQ(boxes.Boxes()[0].caption, "Kivotra");
  EXPECT_EQ(boxes.Boxes()[0].icon, DialogAnswerer::Icon::None);
  // The refused text stays in the field for the user to correct, while the other fields and the
  // rectangle keep their values.
  EXPECT_EQ(Fields(), (Texts{"0", "abc", "639", "479", "640", "480"}));
  EXPECT_EQ(f.ClipRect(), moxRect(0, 0, 640, 480));

  // Enter neither applies nor moves on; the first bad text in field order is named.
  f.EditLeft->SetText("");
  f.EditTop->SetFocus();
  Pump();
  // Counted once the focus change has been handled, so the one extra box below is the answer to
  // Enter.
  const std::size_t before = boxes.Boxes().size();
  PressKey(f.EditTop->Handle(), VK_RETURN);
  ASSERT_EQ(boxes.Boxes().size(), before + 1);
  // EditLeft is empty and stands before EditTop in field order, so it is the one named, although
  // Enter was pressed in EditTop and "abc" is no number either.
  EXPECT_EQ(boxes.Boxes().back().text, "'' は整数ではありません");
  EXPECT_EQ(Focus(), f.EditTop->Handle());

  SendMessageW(f.ButtonImageInfo->Handle(), BM_CLICK, 0, 0);
  Pump();
  // One box came from Enter, so this asks for at least one more from the click without fixing how
  // many.
  EXPECT_GT(boxes.Boxes().size(), before + 1);
  EXPECT_EQ(boxes.Boxes().back().text, "'' は整数ではありません");
  EXPECT_EQ(Fields(), (Texts{"", "abc", "639", "479", "640", "480"}));
  EXPECT_EQ(f.ClipRect(), moxRect(0, 0, 640, 480));

  // Corrected, the fields work again; only the field applied counts.
  f.EditLeft->SetText("7");
  TypeInto(f.EditTop, L"8");
  const std::size_t shown = boxes.Boxes().size();
  PressKey(f.EditTop->Handle(), VK_RETURN);
  EXPECT_EQ(boxes.Boxes().size(), shown);
  // The 7 put into EditLeft made that field readable again but was not applied: the field shows
  // the rectangle's 0 once more. Top 8 with the bottom at 479 gives a height of 479 - 8 + 1 = 472.
  EXPECT_EQ(Fields(), (Texts{"0", "8", "639", "479", "640", "472"}));
  EXPECT_EQ(Focus(), f.EditRight->Handle());
}

TEST_F(MainWindow, PreviewRepaintsOnlyWhenTheRectangleChanged) {
  int paints = 0;
  auto overlay = form->Image->OnPaint;
  // The counter wraps the form's own handler and still calls it, so the preview is drawn as usual
  // while it is counted.
  form->Image->OnPaint = [&](moxImage* sender, TCanvas& canvas) {
    ++paints;
    overlay(sender, canvas);
  };
  // The first paint is brought forward and then struck from the count, so it cannot be mistaken
  // for a repaint caused by the fields.
  UpdateWindow(form->ImageWindow->Handle());
  paints = 0;
  // Both ways of applying a field are tried with the value it already has.
  TypeInto(form->EditLeft, L"0");
  Leave();
  TypeInto(form->EditWidth, L"640");
  PressKey(form->EditWidth->Handle(), VK_RETURN);
  Leave();
  EXPECT_EQ(paints, 0);
  TypeInto(form->EditLeft, L"5");
  // The focus moves without Leave, because its Pump would carry out the paint before
  // PreviewNeedsPaint could see it pending.
  form->ListViewClip->SetFocus();
  EXPECT_TRUE(PreviewNeedsPaint());
  Pump();
  EXPECT_EQ(paints, 1);
}

TEST_F(MainWindow, ImageInfoButtonTakesTheWholePicture) {
  SendMessageW(form->ButtonImageInfo->Handle(), BM_CLICK, 0, 0);
  Pump();
  // With no picture loaded the whole picture is 0 by 0, so the last column and row read 0 - 1 =
  // -1.
  EXPECT_EQ(form->ClipRect(), moxRect(0, 0, 0, 0));
  EXPECT_EQ(Fields(), (Texts{"0", "0", "-1", "-1", "0", "0"}));

  TempFolder temp;
  const std::string picture = temp.Path("w320.bmp");
  WriteBitmap24(picture, 320, 200, [](int x, int y) { return std::uint32_t(x ^ y); });
  ASSERT_TRUE(form->ShowFile(picture));
  EXPECT_EQ(form->ButtonImageInfo->Caption(), "320x200x24");
  EXPECT_EQ(form->ClipRect(), moxRect(0, 0, 0, 0));  // loading leaves the rectangle alone
  SendMessageW(form->ButtonImageInfo->Handle(), BM_CLICK, 0, 0);
  Pump();
  // The same click with a picture loaded takes its size, and the fields show 320 - 1 = 319 and 200
  // - 1 = 199.
  EXPECT_EQ(form->ClipRect(), moxRect(0, 0, 320, 200));
  EXPECT_EQ(Fields(), (Texts{"0", "0", "319", "199", "320", "200"}));
}

TEST_F(MainWindow, ShowFileNamesTheFileAndReportsItsSizeAndDepth) {
  ASSERT_EQ(GetACP(), 932u) << "run the tests through tools/wine-env.sh";
  // Code page 932 has the Japanese characters but no Ü, so a name passed through the ANSI code
  // page would not come back whole.
  const std::string missing = "C:\\存在しない\\画像Ü.bmp";
  EXPECT_FALSE(form->ShowFile(missing));
  EXPECT_EQ(form->GroupBoxImageInfo->Caption(), missing);
  EXPECT_EQ(form->ButtonImageInfo->Caption(), "Invalid");

  TempFolder temp;
  const std::string dot = temp.Path("dot.bmp");
  WriteBitmap24(dot, 1, 1, [](int, int) { return 0x123456u; });
  EXPECT_TRUE(form->ShowFile(dot));
  EXPECT_EQ(form->ButtonImageInfo->Caption(), "1x1x24");
  EXPECT_EQ(form->GroupBoxImageInfo->Caption(), dot);

  const std::string notAPicture = temp.Path("text.bmp");
  std::FILE* file = std::fopen(notAPicture.c_str(), "wb");
  // The file has the bitmap signature, but its 19 bytes are fewer than the headers of a bitmap
  // file need, so the failure comes from the contents and not from a missing file.
  std::fputs("BM but nothing more", file);
  std::fclose(file);
  EXPECT_FALSE(form->ShowFile(notAPicture));
  EXPECT_EQ(form->ButtonImageInfo->Caption(), "Invalid");
  EXPECT_EQ(form->GroupBoxImageInfo->Caption(), notAPicture);
}

// A file that cannot be shown leaves no earlier picture in the preview
// under its name.
TEST_F(MainWindow, AFileThatCannotBeShownClearsThePreview) {
  TempFolder temp;
  const std::string red = temp.Path("red.bmp"), broken = temp.Path("broken.bmp");
  WriteBitmap24(red, 40, 30, [](int, int) { return 0xFF0000u; });
  std::FILE* file = std::fopen(broken.c_str(), "wb");
  std::fputs("BM but nothing more", file);
  std::fclose(file);
  // Counts pure red on the real screen. The mask drops the top byte, which carries no colour.
  const auto redPixels = [&] {
    TBitmap screen;
    CapturePreview(screen);
    int count = 0;
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 168; ++x) count += (screen.ScanLine(y)[x] & 0xFFFFFF) == 0xFF0000;
    return count;
  };
  ASSERT_TRUE(form->ShowFile(red));
  // The picture has 40 * 30 = 1200 pixels; the lower bound leaves room for some of them being
  // inverted by the frame.
  EXPECT_GT(redPixels(), 1000);
  EXPECT_FALSE(form->ShowFile(broken));
  EXPECT_EQ(redPixels(), 0);
  EXPECT_EQ(form->GroupBoxImageInfo->Caption(), broken);
}

namespace {
std::uint32_t Pattern640(int x, int y) {
  // Each channel follows the position in its own way and wraps at 256. At x = 100, y = 10 red is
  // 300 & 0xFF = 0x2C, green is 0x32 and blue is 0x6E, giving 0x2C326E.
  return (std::uint32_t(x * 3 & 0xFF) << 16) | (std::uint32_t(y * 5 & 0xFF) << 8) |
         std::uint32_t((x + y) & 0xFF);
}
}  // namespace

TEST_F(MainWindow, FrameIsDrawnAtThePreviewsZoomWithXorDots) {
  TempFolder temp;
  const std::string picture = temp.Path("w640.bmp");
  WriteBitmap24(picture, 640, 480, Pattern640);
  ASSERT_TRUE(form->ShowFile(picture));
  EXPECT_EQ(form->ButtonImageInfo->Caption(), "640x480x24");

  struct Case {
    const wchar_t *left, *right;  // typed into EditLeft and EditRight
    TRect frame;                  // right and bottom exclusive
    TRect dots;                   // where the inverted pixels lie
  };
  // The zoom is 168 / 640 = 0.2625. Left 100 becomes 26.25, cut to 26, and the width of 200
  // becomes 52.5, cut to 52, so the frame ends at 26 + 52 = 78. The full height is 480 * 0.2625 =
  // 126, centred in 128 rows, hence 1 to 127.
  const Case cases[] = {
      {L"100", L"299", {26, 1, 78, 127}, {26, 1, 78, 127}},
      // The width is scaled on its own: x0 + w = 1, not trunc(8 * 0.2625) = 2.
      // The frame is one column; its last pixel falls on a gap.
      {L"3", L"7", {0, 1, 1, 127}, {0, 1, 1, 126}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.left));
    TypeInto(form->EditLeft, c.left);
    Leave();
    TypeInto(form->EditRight, c.right);
    Leave();

    TBitmap framed, plain;
    framed.SetSize(168, 128);
    plain.SetSize(168, 128);
    form->Image->PaintTo(framed);
    EXPECT_DOUBLE_EQ(form->Image->Zoom(), 0.2625);
    EXPECT_EQ(form->Image->DrawRect().Left, 0);
    EXPECT_EQ(form->Image->DrawRect().Top, 1);
    EXPECT_EQ(form->Image->DrawRect().Right, 168);
    EXPECT_EQ(form->Image->DrawRect().Bottom, 127);
    // Painting once without the handler gives the bare picture to compare with. The handler must
    // go back afterwards, since the screen capture below and the next case need the frame.
    auto onPaint = form->Image->OnPaint;
    form->Image->OnPaint = nullptr;
    form->Image->PaintTo(plain);
    form->Image->OnPaint = onPaint;

    // Every changed pixel is an inverted one on the frame's outline; the
    // changed pixels span the frame exactly and no two touch along it.
    TRect span{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    int changed = 0;
    const TRect& r = c.frame;
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 168; ++x) {
        const std::uint32_t before = plain.ScanLine(y)[x] & 0xFFFFFF,
                            after = framed.ScanLine(y)[x] & 0xFFFFFF;
        if (before == after) continue;
        ++changed;
        // XOR with white inverts the pixel, so the dots show on any picture and are checked
        // against what lies under them.
        EXPECT_EQ(after, before ^ 0xFFFFFFu) << x << ',' << y;
        const bool onOutline = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom &&
                               (x == r.Left || x == r.Right - 1 || y == r.Top || y == r.Bottom - 1);
        EXPECT_TRUE(onOutline) << x << ',' << y;
        const bool verticalSide = x == r.Left || x == r.Right - 1;
        // Looks at the pixel below a dot on the left or right side. The corner rows are left out,
        // because there the outline turns and its next pixel may lie sideways.
        if (verticalSide && y + 1 < r.Bottom - 1 && y > r.Top) {
          EXPECT_EQ(framed.ScanLine(y + 1)[x] & 0xFFFFFF, plain.ScanLine(y + 1)[x] & 0xFFFFFF)
              << x << ',' << y;
        }
        // The first changed pixel replaces the extreme starting values. The + 1 keeps right and
        // bottom exclusive, as in the expected rectangles.
        span = TRect(std::min(span.Left, x), std::min(span.Top, y), std::max(span.Right, x + 1),
                     std::max(span.Bottom, y + 1));
      }
    EXPECT_EQ(span.Left, c.dots.Left);
    EXPECT_EQ(span.Top, c.dots.Top);
    EXPECT_EQ(span.Right, c.dots.Right);
    EXPECT_EQ(span.Bottom, c.dots.Bottom);
    // Twice the width plus height counts the four corners double, hence the - 4; a frame one
    // column wide is just its height. The first case gives 2 * (52 + 126) - 4 = 352, the second
    // 126.
    const int outline =
        r.Right - r.Left == 1 ? r.Bottom - r.Top : 2 * (r.Right - r.Left + r.Bottom - r.Top) - 4;
    // Every second pixel along the outline is a dot, beginning with the first, so an odd length
    // rounds up. Here 352 gives 176 dots and 126 gives 63.
    EXPECT_EQ(changed, (outline + 1) / 2);

    // The window on the screen shows the same.
    TBitmap screen;
    CapturePreview(screen);
    int differing = 0;
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 168; ++x)
        differing += (screen.ScanLine(y)[x] & 0xFFFFFF) != (framed.ScanLine(y)[x] & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(MainWindow, EscapeCancelAndCloseEndTheProgramWhenIdle) {
  struct Route {
    const char* name;
    void (*post)(TForm1&);
    // Escape and the Cancel button also leave a cancel request behind; closing from the title bar
    // ends the program without one.
    bool cancels;
  };
  const Route routes[] = {
      {"Escape in the list",
       [](TForm1& f) { PostMessageW(f.ListViewClip->Handle(), WM_KEYDOWN, VK_ESCAPE, 1); }, true},
      {"Escape in a field",
       [](TForm1& f) {
         f.EditTop->SetFocus();
         PostMessageW(f.EditTop->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
       },
       true},
      {"Escape to the window", [](TForm1& f) { PostMessageW(f.Handle(), WM_CHAR, 27, 1); }, true},
      {"Cancel button", [](TForm1& f) { PostMessageW(f.ButtonCancel->Handle(), BM_CLICK, 0, 0); },
       true},
      {"title-bar close", [](TForm1& f) { PostMessageW(f.Handle(), WM_CLOSE, 0, 0); }, false},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    // The fixture has opened the window for the first route. CloseForm at the end of each round
    // leaves none, so the later routes open a fresh one.
    if (!form) Open();
    // The message is posted, not sent, so it is handled inside the message loop that
    // RunUntilTerminated runs.
    route.post(*form);
    EXPECT_TRUE(RunUntilTerminated());
    EXPECT_EQ(form->CancelRequested(), route.cancels);
    EXPECT_EQ(form->ClipRect(), moxRect(0, 0, 640, 480));
    CloseForm();
  }
}

// Closing a window that holds a list would drop the list: each way of
// closing asks first, and goes on only on OK. The question can be turned
// off in the system menu, which the next start remembers.
TEST_F(MainWindow, ClosingWithAListAsksFirstUnlessTurnedOff) {
  // The setting outlives the window and would reach later tests. A destructor puts it back even
  // when a failed ASSERT leaves the test early.
  struct Restore {
    ~Restore() { WriteSetting("AskBeforeClosingList", true); }
  } restore;
  struct Route {
    const char* name;
    void (*post)(TForm1&);
  };
  const Route routes[] = {
      {"Escape in the list",
       [](TForm1& f) { PostMessageW(f.ListViewClip->Handle(), WM_KEYDOWN, VK_ESCAPE, 1); }},
      {"Escape in a field",
       [](TForm1& f) {
         f.EditTop->SetFocus();
         PostMessageW(f.EditTop->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
       }},
      {"Cancel button", [](TForm1& f) { PostMessageW(f.ButtonCancel->Handle(), BM_CLICK, 0, 0); }},
      {"title-bar close", [](TForm1& f) { PostMessageW(f.Handle(), WM_CLOSE, 0, 0); }},
  };
  const std::vector<std::string> names{"C:\\a.bmp", "C:\\写真.bmp"};
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    if (!form) Open();
    form->AddFiles(names);
    {
      // Cancel is tried first, on the same window that is then closed with OK, which shows that a
      // refused close leaves both the window and its list usable.
      DialogAnswerer answers({DialogAnswerer::Press(IDCANCEL)});
      route.post(*form);
      EXPECT_FALSE(RunUntilTerminated(1500));
      ASSERT_EQ(answers.Boxes().size(), 1u);
      EXPECT_EQ(answers.Boxes()[0].icon, DialogAnswerer::Icon::Question);
      // The question states how many files would be lost, two here.
      EXPECT_NE(answers.Boxes()[0].text.find("2 個"), std::string::npos) << answers.Boxes()[0].text;
      EXPECT_EQ(Rows().size(), 2u);
    }
    DialogAnswerer answers({DialogAnswerer::Press(IDOK)});
    route.post(*form);
    EXPECT_TRUE(RunUntilTerminated());
    EXPECT_EQ(answers.Boxes().size(), 1u);
    CloseForm();
  }

  Open();
  EXPECT_TRUE(form->AskBeforeClosing());
  HMENU menu = GetSystemMenu(form->Handle(), FALSE);
  EXPECT_TRUE(GetMenuState(menu, 0x0010, MF_BYCOMMAND) & MF_CHECKED);
  // The same id, 0x0010, picks the menu item and arrives as the command. Windows uses the low four
  // bits of a WM_SYSCOMMAND value itself, so an id must leave them zero.
  SendMessageW(form->Handle(), WM_SYSCOMMAND, 0x0010, 0);
  EXPECT_FALSE(GetMenuState(menu, 0x0010, MF_BYCOMMAND) & MF_CHECKED);
  CloseForm();
  // A new window has to read the choice back from the settings, since nothing of the closed one is
  // left.
  Open();
  EXPECT_FALSE(form->AskBeforeClosing());
  form->AddFiles(names);
  DialogAnswerer answers;
  PostMessageW(form->ListViewClip->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_TRUE(RunUntilTerminated());
  EXPECT_TRUE(answers.Boxes().empty());
}

TEST_F(MainWindow, LoaderSwitchesFollowTheCheckBoxes) {
  SendMessageW(form->CheckGV->Handle(), BM_CLICK, 0, 0);
  EXPECT_FALSE(form->CheckGV->Checked());
  EXPECT_FALSE(form->Image->GVEnable());
  EXPECT_TRUE(form->Image->SusieEnable());
  SendMessageW(form->CheckSusie->Handle(), BM_CLICK, 0, 0);
  EXPECT_FALSE(form->Image->SusieEnable());
  // Turning one loader back on must not touch the other, so Susie is checked again while its box
  // is still clear.
  SendMessageW(form->CheckGV->Handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(form->Image->GVEnable());
  EXPECT_FALSE(form->Image->SusieEnable());
}

TEST_F(MainWindow, ExceptionFromAHandlerIsShownAndTheWindowGoesOn) {
  form->ButtonRun->OnClick = [] { throw EOutOfResources("メモリが足りません"); };
  DialogAnswerer boxes;
  // Escape is posted after the box has been answered, so the program can end only if the message
  // loop is still running after the exception.
  boxes.OnAnswered = [&] { PostMessageW(form->ListViewClip->Handle(), WM_KEYDOWN, VK_ESCAPE, 1); };
  PostMessageW(form->ButtonRun->Handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(RunUntilTerminated());
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "メモリが足りません");
  EXPECT_EQ(boxes.Boxes()[0].caption, "Kivotra");
  // Shows that the window itself handled the Escape, and that the exception was not what ended the
  // loop.
  EXPECT_TRUE(form->CancelRequested());
}
