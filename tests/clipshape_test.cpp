// The rectangles as users think of them, in the main window: the run cuts
// what kivotra-batch cuts with the same choices, the choices are reached
// through the menu and the dialog, shown on the Clipping group and the
// preview, and remembered for the next start.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "clippicker.h"
#include "clipshapedialog.h"
#include "dialog_answerer.h"
#include "main_window_fixture.h"
#include "platform/filename.h"
#include "talpavcl/clipstep/cliptext.h"
#include "window_testing.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(WideFileName(path).c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t Pattern(int x, int y) {
  return std::uint32_t(x * 5) << 16 | std::uint32_t(y * 3) << 8 | std::uint32_t((x ^ y) & 0xFF);
}

// kivotra-batch, as a script would run it; its exit status.
DWORD Batch(const std::vector<std::string>& args) {
  std::string exe = KIVOTRA_BATCH_EXE;
  // The build names it by its Unix path; under Wine that is drive Z:.
  if (!exe.empty() && exe[0] == '/') {
    for (char& c : exe) c = c == '/' ? '\\' : c;
    exe = "Z:" + exe;
  }
  std::wstring command = L"\"" + WideFileName(exe) + L"\" --no-gv --no-plugins";
  for (const std::string& a : args) command += L" \"" + Utf8ToWide(a) + L"\"";
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &start, &process))
    return DWORD(-1);
  WaitForSingleObject(process.hProcess, 60000);
  DWORD status = DWORD(-1);
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

// Steps run one after the other on a window of ours while it is shown
// (each once the one before it has returned, message boxes it opened
// answered); a window left open after the last fails the test.
template <class Shown>
class WhileShown {
 public:
  using Step = std::function<void(Shown& dialog)>;
  explicit WhileShown(std::vector<Step> steps) : FSteps(std::move(steps)) {
    FActive = this;
    FTimer = SetTimer(nullptr, 0, 10, Tick);
  }
  ~WhileShown() {
    KillTimer(nullptr, FTimer);
    FActive = nullptr;
  }
  std::size_t Ran() const { return FNext; }

 private:
  static BOOL CALLBACK Find(HWND window, LPARAM found) {
    if (auto* d = dynamic_cast<Shown*>(TWinControl::FromHandle(window));
        d && IsWindowVisible(window))
      *reinterpret_cast<Shown**>(found) = d;
    return TRUE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    WhileShown* self = FActive;
    if (!self || self->FBusy) return;
    Shown* dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), Find, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;
    if (self->FNext == self->FSteps.size()) {
      if (++self->FIdle < 300) return;
      ADD_FAILURE() << "the dialog was left open";
      dialog->ModalResult = mrCancel;
      return;
    }
    self->FBusy = true;
    self->FSteps[self->FNext++](*dialog);
    self->FBusy = false;
  }
  static WhileShown* FActive;
  std::vector<Step> FSteps;
  UINT_PTR FTimer;
  std::size_t FNext = 0;
  int FIdle = 0;
  bool FBusy = false;
};
template <class Shown>
WhileShown<Shown>* WhileShown<Shown>::FActive = nullptr;
using WhileDialog = WhileShown<TClipShapeDialog>;
using WhilePicker = WhileShown<TClipPicker>;

void ClickOK(TClipShapeDialog& d) { SendMessageW(d.OKBtn->Handle(), BM_CLICK, 0, 0); }

class ClipShapes : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    // The program's own bitmap reader, as kivotra-batch is told to use.
    form->CheckGV->SetChecked(false);
    form->CheckSusie->SetChecked(false);
    // Two sizes; a Japanese name and one outside the code page.
    WriteBitmap24(folder.Path("横長.bmp"), 97, 61, Pattern);
    WriteBitmap24(folder.Path("tall\xC3\xA9\xE2\x82\xAC.bmp"), 50, 80, Pattern);
    sources = {folder.Path("横長.bmp"), folder.Path("tall\xC3\xA9\xE2\x82\xAC.bmp")};
  }

  // The window's run into one folder and kivotra-batch's into another,
  // with the same choices: the same files, byte for byte.
  void ExpectRunAsTheConsole(const ClipShape& shape, const std::vector<std::string>& args,
                             const std::vector<std::string>& outputs, const std::string& what) {
    static int serial = 0;
    const std::string mine = folder.Path("w" + std::to_string(++serial)),
                      theirs = folder.Path("c" + std::to_string(serial));
    CreateDirectoryW(WideFileName(mine).c_str(), nullptr);
    CreateDirectoryW(WideFileName(theirs).c_str(), nullptr);
    form->SetShape(shape);
    form->EditSavePath->SetText(mine);
    form->AddFiles(sources);
    DialogAnswerer answers;
    SendMessageW(form->ButtonRun->Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(answers.Boxes().empty()) << what;
    std::vector<std::string> command = args;
    command.insert(command.end(), {"-o", theirs});
    command.insert(command.end(), sources.begin(), sources.end());
    Batch(command);
    for (const std::string& name : outputs) {
      const std::string written = ReadAll(mine + "\\" + name);
      EXPECT_GT(written.size(), 54u) << what << ": " << name;
      EXPECT_TRUE(written == ReadAll(theirs + "\\" + name)) << what << ": " << name;
    }
  }

  TempFolder folder;
  std::vector<std::string> sources;
};

ClipShape ShapeOf(std::vector<NamedRect> rects, ClipAnchor anchor = ClipAnchor::TopLeft,
                  ClipOutside outside = ClipOutside::Fill) {
  ClipShape shape;
  shape.Rects = std::move(rects);
  shape.Anchor = anchor;
  shape.Outside = outside;
  return shape;
}

TEST_F(ClipShapes, TheRunCutsWhatTheConsoleCutsWithTheSameChoices) {
  const std::vector<std::string> plain = {"横長.bmp", "tall\xC3\xA9\xE2\x82\xAC.bmp"};
  for (int i = 0; i < kClipAnchorCount; ++i) {
    const ClipAnchor anchor = ClipAnchor(i);
    ExpectRunAsTheConsole(ShapeOf({{"", {3, 4, 23, 14}}}, anchor),
                          {"--anchor", ClipAnchorName(anchor), "-r", "3,4,22,13"}, plain,
                          ClipAnchorName(anchor));
  }
  ClipShape margins;
  margins.Margins = ClipMargins{5, 6, 7, 8};
  ExpectRunAsTheConsole(margins, {"--margins", "5,6,7,8"}, plain, "margins");
  ExpectRunAsTheConsole(
      ShapeOf({{"", {0, 0, 10, 10}}, {"顔", {10, 20, 30, 40}}}, ClipAnchor::BottomRight),
      {"--anchor", "bottom-right", "-r", "0,0,9,9", "-r", "顔=10,20,29,39"},
      {"横長-1.bmp", "横長-顔.bmp", "tall\xC3\xA9\xE2\x82\xAC-1.bmp",
       "tall\xC3\xA9\xE2\x82\xAC-顔.bmp"},
      "several");
  ExpectRunAsTheConsole(ShapeOf({{"", {-5, -5, 15, 15}}}, ClipAnchor::BottomRight),
                        {"--anchor", "bottom-right", "-r", "-5,-5,14,14"}, plain, "fill");
  ExpectRunAsTheConsole(
      ShapeOf({{"", {-5, -5, 15, 15}}}, ClipAnchor::BottomRight, ClipOutside::Clip),
      {"--anchor", "bottom-right", "-r", "-5,-5,14,14", "--outside", "clip"}, plain, "clip");
  // Skipped: NG in the row, nothing written.
  form->SetShape(ShapeOf({{"", {-5, -5, 15, 15}}}, ClipAnchor::BottomRight, ClipOutside::Skip));
  const std::string skipped = folder.Path("skipped");
  CreateDirectoryW(WideFileName(skipped).c_str(), nullptr);
  form->EditSavePath->SetText(skipped);
  form->AddFiles(sources);
  SendMessageW(form->ButtonRun->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(Results(), (std::vector<std::string>{"NG", "NG"}));
  EXPECT_EQ(form->RowReason(0).find("クリップ範囲が 50 x 80 の画像からはみ出しています"), 0u)
      << form->RowReason(0);
  EXPECT_FALSE(GetFileAttributesW(WideFileName(skipped + "\\横長.bmp").c_str()) !=
               INVALID_FILE_ATTRIBUTES);
}

TEST_F(ClipShapes, TheClippingGroupTellsWhenTheRectangleIsNotPlain) {
  EXPECT_EQ(form->GroupBox1->Caption(), "Clipping");
  form->SetShape(ShapeOf({{"", {0, 0, 10, 10}}}, ClipAnchor::BottomRight));
  EXPECT_EQ(form->GroupBox1->Caption(), "Clipping (右下から)");
  form->SetShape(
      ShapeOf({{"a", {0, 0, 10, 10}}, {"", {0, 0, 5, 5}}}, ClipAnchor::TopLeft, ClipOutside::Skip));
  EXPECT_EQ(form->GroupBox1->Caption(), "Clipping (2 範囲 はみ出し不可)");
  ClipShape margins;
  margins.Margins = ClipMargins{1, 2, 3, 4};
  form->SetShape(margins);
  EXPECT_EQ(form->GroupBox1->Caption(), "Clipping (余白 1,2,3,4)");
  form->SetShape(ClipShape());
  EXPECT_EQ(form->GroupBox1->Caption(), "Clipping");
}

// Each rectangle framed where it falls on the picture shown, as the one
// rectangle is: XOR dots at the preview's zoom.
TEST_F(ClipShapes, ThePreviewFramesEveryRectangleWhereItFalls) {
  WriteBitmap24(folder.Path("w640.bmp"), 640, 480, Pattern);
  ASSERT_TRUE(form->ShowFile(folder.Path("w640.bmp")));
  form->SetShape(
      ShapeOf({{"", {0, 0, 200, 480}}, {"b", {10, 10, 110, 60}}}, ClipAnchor::BottomRight));
  TBitmap framed, plain;
  framed.SetSize(168, 128);
  plain.SetSize(168, 128);
  form->Image->PaintTo(framed);
  ASSERT_DOUBLE_EQ(form->Image->Zoom(), 0.2625);
  auto onPaint = form->Image->OnPaint;
  form->Image->OnPaint = nullptr;
  form->Image->PaintTo(plain);
  form->Image->OnPaint = onPaint;
  // (440, 0, 640, 480) and (530, 420, 630, 470) at 0.2625, the picture one
  // row down.
  const TRect frames[] = {{115, 1, 167, 127}, {139, 111, 165, 124}};
  int onFrame[2] = {0, 0};
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 168; ++x) {
      const std::uint32_t before = plain.ScanLine(y)[x] & 0xFFFFFF,
                          after = framed.ScanLine(y)[x] & 0xFFFFFF;
      if (before == after) continue;
      EXPECT_EQ(after, before ^ 0xFFFFFFu) << x << ',' << y;
      bool placed = false;
      for (int i = 0; i < 2; ++i) {
        const TRect& r = frames[i];
        if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom &&
            (x == r.Left || x == r.Right - 1 || y == r.Top || y == r.Bottom - 1)) {
          ++onFrame[i];
          placed = true;
        }
      }
      EXPECT_TRUE(placed) << x << ',' << y;
    }
  // Dotted: about every other pixel of each outline.
  EXPECT_GT(onFrame[0], 100);
  EXPECT_GT(onFrame[1], 30);
}

TEST_F(ClipShapes, EveryChoiceIsRememberedForTheNextStart) {
  ClipShape shape =
      ShapeOf({{"", {1, 2, 30, 40}}, {"顔", {5, 6, 7, 8}}}, ClipAnchor::Center, ClipOutside::Clip);
  form->SetShape(shape);
  // A field typed into counts too.
  form->EditLeft->SetText("3");
  form->ClipChange(form->EditLeft);
  shape.Rects[0].Rect.Left = 3;
  form->EditSavePath->SetText(folder.Path("出力"));
  form->CheckGV->SetChecked(false);
  form->CheckSusie->SetChecked(true);
  Reopen();
  EXPECT_TRUE(form->Shape() == shape);
  EXPECT_EQ(form->EditLeft->Text(), "3");
  EXPECT_EQ(form->EditRight->Text(), "29");
  EXPECT_EQ(form->EditSavePath->Text(), folder.Path("出力"));
  EXPECT_FALSE(form->CheckGV->Checked());
  EXPECT_TRUE(form->CheckSusie->Checked());
  EXPECT_EQ(form->GroupBox1->Caption(), "Clipping (中央から 2 範囲 はみ出し除く)");
  // The first start has the defaults.
  Open();
  EXPECT_TRUE(form->Shape() == ClipShape());
  EXPECT_EQ(form->EditSavePath->Text(), "");
}

// The dialog, found while it is shown and filled in as the user would.
TEST_F(ClipShapes, TheDialogOpensFromTheKeyboardAndItsOKSetsTheChoices) {
  WhileDialog steps({[](TClipShapeDialog& dialog) {
    EXPECT_EQ(dialog.MemoRects->Text(), "0,0,639,479");
    EXPECT_TRUE(dialog.RadioAnchor[0]->Checked());
    // The arrow keys move between the anchors.
    dialog.RadioAnchor[0]->SetFocus();
    PressKey(dialog.RadioAnchor[0]->Handle(), VK_RIGHT);
    EXPECT_TRUE(dialog.RadioAnchor[1]->Checked());
    EXPECT_FALSE(dialog.RadioAnchor[0]->Checked());
    PressKey(dialog.RadioAnchor[1]->Handle(), VK_LEFT);
    PressKey(dialog.RadioAnchor[0]->Handle(), VK_LEFT);
    EXPECT_TRUE(dialog.RadioAnchor[8]->Checked());
    // A click chooses too.
    SendMessageW(dialog.RadioOutside[2]->Handle(), BM_CLICK, 0, 0);
    EXPECT_FALSE(dialog.RadioOutside[0]->Checked());
    dialog.MemoRects->SetText("10,20,59,69\r\nface=0,0,9,9");
    ClickOK(dialog);
  }});
  // Ctrl+K in a clip field, the shortcut of the Clipping group's menu.
  form->EditTop->SetFocus();
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] |= 0x80;
  SetKeyboardState(keys);
  PressKey(form->EditTop->Handle(), 'K');
  keys[VK_CONTROL] &= 0x7F;
  SetKeyboardState(keys);
  EXPECT_EQ(steps.Ran(), 1u);
  const ClipShape expected = ShapeOf({{"", {10, 20, 60, 70}}, {"face", {0, 0, 10, 10}}},
                                     ClipAnchor::BottomRight, ClipOutside::Skip);
  EXPECT_TRUE(form->Shape() == expected);
  EXPECT_EQ(form->EditLeft->Text(), "10");
  EXPECT_EQ(form->EditHeight->Text(), "50");
  EXPECT_EQ(form->EditTop->Text(), "20");  // the field's text is not typed into
}

TEST_F(ClipShapes, TheDialogRefusesWhatCannotBeCutAndCancelLeavesAllAsItWas) {
  DialogAnswerer answers;
  WhileDialog steps(
      {[](TClipShapeDialog& d) {
         d.MemoRects->SetText("a=1,2,3,4\r\nA=1,1,5,5");
         ClickOK(d);
       },
       [](TClipShapeDialog& d) {
         d.MemoRects->SetText("1,2,x,4");
         ClickOK(d);
       },
       [](TClipShapeDialog& d) {
         d.MemoRects->SetText("1,2,3,4");
         d.CheckMargins->SetChecked(true);
         d.EditMargins[1]->SetText("-1");
         ClickOK(d);
       },
       [](TClipShapeDialog& d) { SendMessageW(d.CancelBtn->Handle(), BM_CLICK, 0, 0); }});
  form->KClipShapeClick();
  EXPECT_EQ(steps.Ran(), 4u);
  EXPECT_TRUE(form->Shape() == ClipShape());
  const std::vector<std::string> texts = answers.Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[0].find("同じ名前"), std::string::npos) << texts[0];
  EXPECT_NE(texts[1].find("1,2,x,4"), std::string::npos) << texts[1];
  EXPECT_NE(texts[2].find("余白"), std::string::npos) << texts[2];
}

// The picker, driven as the mouse and the keyboard would.
class ClipPicker : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    WriteBitmap24(folder.Path("見本.bmp"), 400, 300, Pattern);
    ASSERT_TRUE(form->ShowFile(folder.Path("見本.bmp")));
  }
  // A press at picture point a, moves to b, a release there.
  static void Drag(TPickerView& view, double ax, double ay, double bx, double by) {
    const POINT a = view.ClientOf(ax, ay), b = view.ClientOf(bx, by);
    SendMessageW(view.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(a.x, a.y));
    SendMessageW(view.Handle(), WM_MOUSEMOVE, MK_LBUTTON,
                 MAKELPARAM((a.x + b.x) / 2, (a.y + b.y) / 2));
    SendMessageW(view.Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(b.x, b.y));
    SendMessageW(view.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(b.x, b.y));
  }
  static void OK(TClipPicker& p) { SendMessageW(p.OKBtn->Handle(), BM_CLICK, 0, 0); }
  std::vector<std::string> Fields() const {
    return {form->EditLeft->Text(), form->EditTop->Text(), form->EditRight->Text(),
            form->EditBottom->Text()};
  }
  TempFolder folder;
};

using Texts = std::vector<std::string>;

TEST_F(ClipPicker, ADragAtFullSizeOrZoomedPutsItsPixelsIntoTheFields) {
  WhilePicker steps({[](TClipPicker& p) {
    if (const char* dpi = std::getenv("KIVOTRA_EXPECT_DPI")) {
      EXPECT_EQ(p.PixelsPerInch(), std::atoi(dpi));
    }
    EXPECT_EQ(p.View->Zoom(), 1.0);
    // From the middle of one pixel to the middle of another.
    Drag(*p.View, 10.5, 20.5, 59.5, 69.5);
    EXPECT_EQ(p.LabelRect->Caption().find("Left 10  Top 20  Right 59  Bottom 69   50 x 50"), 0u)
        << p.LabelRect->Caption();
    OK(p);
  }});
  form->KClipPickClick();
  EXPECT_EQ(steps.Ran(), 1u);
  EXPECT_EQ(Fields(), (Texts{"10", "20", "59", "69"}));

  // Zoomed in and scrolled, dragged up and to the left.
  WhilePicker zoomed({[](TClipPicker& p) {
    p.View->SetZoom(2.5);
    p.View->ScrollTo(100, 80);
    Drag(*p.View, 120.5, 90.5, 60.5, 50.5);
    OK(p);
  }});
  form->KClipPickClick();
  EXPECT_EQ(Fields(), (Texts{"60", "50", "120", "90"}));
}

TEST_F(ClipPicker, TheRectangleMovesResizesAndNudgesAndCancelLeavesTheFields) {
  WhilePicker steps({[](TClipPicker& p) {
                       TPickerView& v = *p.View;
                       v.SetZoom(2);
                       v.ScrollTo(0, 0);
                       Drag(v, 10.5, 10.5, 29.5, 19.5);  // (10, 10) to (29, 19)
                       Drag(v, 20, 15, 25, 18);          // the inside, 5 right and 3 down
                       EXPECT_TRUE(v.Rect() == moxRect(15, 13, 35, 23));
                       Drag(v, 35, 23, 40, 30);  // the bottom-right corner
                       EXPECT_TRUE(v.Rect() == moxRect(15, 13, 40, 30));
                       Drag(v, 15, 20, 12, 20);  // the left edge
                       EXPECT_TRUE(v.Rect() == moxRect(12, 13, 40, 30));
                       v.SetFocus();
                       PressKey(v.Handle(), VK_RIGHT);
                       PressKey(v.Handle(), VK_DOWN, /*shift=*/true);
                       EXPECT_TRUE(v.Rect() == moxRect(13, 23, 41, 40));
                       // + and - zoom, 0 fits the picture in the view.
                       SendMessageW(v.Handle(), WM_CHAR, '+', 0);
                       EXPECT_EQ(v.Zoom(), 4.0);
                       SendMessageW(v.Handle(), WM_CHAR, '-', 0);
                       EXPECT_EQ(v.Zoom(), 2.0);
                       SendMessageW(v.Handle(), WM_CHAR, '0', 0);
                       const POINT corner = v.ClientOf(400, 300);
                       RECT client;
                       GetClientRect(v.Handle(), &client);
                       EXPECT_TRUE(corner.x <= client.right && corner.y <= client.bottom)
                           << corner.x << "," << corner.y << " in " << client.right << ","
                           << client.bottom;
                       EXPECT_TRUE(corner.x >= client.right - 1 || corner.y >= client.bottom - 1)
                           << corner.x << "," << corner.y << " in " << client.right << ","
                           << client.bottom;
                       OK(p);
                     },
                     [](TClipPicker& p) {
                       Drag(*p.View, 1.5, 1.5, 2.5, 2.5);
                       SendMessageW(p.CancelBtn->Handle(), BM_CLICK, 0, 0);
                     }});
  form->KClipPickClick();
  EXPECT_EQ(Fields(), (Texts{"13", "23", "40", "39"}));
  // Double-clicking the preview opens it too.
  SendMessageW(form->ImageWindow->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, 20));
  EXPECT_EQ(steps.Ran(), 2u);
  EXPECT_EQ(Fields(), (Texts{"13", "23", "40", "39"}));
}

// Drawn on the picture where it falls, put back measured from the anchor.
TEST_F(ClipPicker, AnAnchoredRectangleIsDrawnWhereItFallsAndKeptAnchored) {
  ClipShape shape;
  shape.Rects = {{"", {0, 0, 100, 50}}, {"b", {1, 1, 2, 2}}};
  shape.Anchor = ClipAnchor::BottomRight;
  form->SetShape(shape);
  WhilePicker steps({[](TClipPicker& p) {
    EXPECT_TRUE(p.View->Rect() == moxRect(300, 250, 400, 300));
    Drag(*p.View, 350, 275, 340, 265);  // 10 left and up
    OK(p);
  }});
  form->KClipPickClick();
  shape.Rects[0].Rect = moxRect(10, 10, 110, 60);
  EXPECT_TRUE(form->Shape() == shape);
}

// Any rectangle of the dialog's list, by the line the caret is on.
TEST_F(ClipPicker, TheDialogPicksTheRectangleOfTheCaretsLine) {
  WhilePicker picker({[](TClipPicker& p) {
    EXPECT_TRUE(p.View->Rect() == moxRect(370, 260, 390, 280));
    SendMessageW(p.View->Handle(), WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL,
                 MAKELPARAM(p.View->ClientOf(50.5, 60.5).x, p.View->ClientOf(50.5, 60.5).y));
    const POINT b = p.View->ClientOf(69.5, 79.5);
    SendMessageW(p.View->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(b.x, b.y));
    SendMessageW(p.View->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(b.x, b.y));
    OK(p);
  }});
  WhileDialog dialog({[](TClipShapeDialog& d) {
    SendMessageW(d.RadioAnchor[8]->Handle(), BM_CLICK, 0, 0);  // bottom-right
    d.MemoRects->SetText("0,0,9,9\r\nface=10,20,29,39");
    SendMessageW(d.MemoRects->Handle(), EM_SETSEL, 12, 12);  // in the second line
    SendMessageW(d.ButtonPick->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(d.MemoRects->Text(), "0,0,9,9\r\nface=330,220,349,239");
    ClickOK(d);
  }});
  form->KClipShapeClick();
  EXPECT_EQ(picker.Ran(), 1u);
  ASSERT_EQ(form->Shape().Rects.size(), 2u);
  EXPECT_TRUE(form->Shape().Rects[1].Rect == moxRect(330, 220, 350, 240));
}

// A 4000 x 3000 photo: every step of a drag repaints only what is in view.
TEST_F(ClipPicker, ALargePhotoDragsAsSmoothlyAsAScreenshot) {
  WriteBitmap24(folder.Path("photo.bmp"), 4000, 3000, Pattern);
  ASSERT_TRUE(form->ShowFile(folder.Path("photo.bmp")));
  double worst = 0;
  WhilePicker steps({[&](TClipPicker& p) {
    for (double zoom : {1.0, 0.1, 4.0}) {
      p.View->SetZoom(zoom);
      for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        Drag(*p.View, 1000 + i, 1000, 1200 + 3 * i, 1100 + i);
        UpdateWindow(p.View->Handle());
        worst = std::max(
            worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      }
    }
    OK(p);
  }});
  form->KClipPickClick();
  EXPECT_EQ(steps.Ran(), 1u);
  // A frame of a drag, painted included, well under a tenth of a second.
  EXPECT_LT(worst, 0.1);
  std::printf("worst drag step on 4000 x 3000: %.1f ms\n", worst * 1000);
}

}  // namespace
