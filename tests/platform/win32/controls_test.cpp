// The window controls on a form of their own.
#include "dialog_answerer.h"
#include "window_testing.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <memory>
#include <stdexcept>

#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/timer.h"
#include "platform/win32/comctrls.h"
#include "platform/win32/extctrls.h"
#include "platform/win32/fonts.h"
#include "platform/win32/forms.h"
#include "platform/win32/stdctrls.h"

namespace {

// Gives each test a new form that is also the application's main form, so closing it can end the
// message loop. DiscardQuit runs before and after each test because some tests do end that loop.
class Controls : public testing::Test {
 protected:
  void SetUp() override {
    DiscardQuit();
    form.reset(new TForm(nullptr));
    form->SetCenteredSize(300, 200);
    Application->MainForm = form.get();
  }
  void TearDown() override {
    // Cleared before the form is destroyed, so that Application never holds a pointer to a dead
    // form.
    Application->MainForm = nullptr;
    form.reset();
    DiscardQuit();
  }
  // The control is handed to its parent on creation, and the tests don't delete what they get
  // here. The bounds count from the parent's corner, not the form's, when the parent is a box or
  // panel.
  template <class Control>
  Control* Add(TWinControl* parent, int left, int top, int width, int height) {
    auto* control = new Control(parent);
    control->SetBounds(left, top, width, height);
    return control;
  }
  // Tests add their controls first and call this before they move the focus or send keys.
  void ShowForm() {
    form->Show();
    Pump();
  }
  std::unique_ptr<TForm> form;
};

}  // namespace

TEST_F(Controls, TabWalksTheTabOrderAndWrapsAround) {
  auto* first = Add<TButton>(form.get(), 10, 10, 50, 20);
  auto* label = Add<TLabel>(form.get(), 10, 40, 50, 20);
  auto* box = Add<TGroupBox>(form.get(), 10, 70, 200, 80);
  auto* inner1 = Add<TEdit>(box, 10, 20, 50, 20);
  auto* inner2 = Add<TEdit>(box, 70, 20, 50, 20);
  auto* disabled = Add<TButton>(form.get(), 70, 10, 50, 20);
  auto* last = Add<TCheckBox>(form.get(), 130, 10, 50, 20);
  disabled->SetEnabled(false);
  // Tab order differs from the order of creation.
  last->SetTabOrder(0);
  box->SetTabOrder(1);
  first->SetTabOrder(2);
  // Moving one control shifts the others. Creation gives first, label, box, disabled, last; moving
  // last to 0 gives last, first, label, box, disabled; moving box to 1 gives last, box, first,
  // label, disabled. So label ends at 3 without being moved itself.
  EXPECT_EQ(label->TabOrder(), 3);
  ShowForm();

  last->SetFocus();
  // Tab enters the group box and stops at its edits, not at the box. The label and the disabled
  // button are passed over, and after the final stop the walk starts again at last.
  const TWinControl* forward[] = {inner1, inner2, first, last, inner1};
  for (const TWinControl* expected : forward) {
    PressKey(GetFocus(), VK_TAB);
    EXPECT_EQ(GetFocus(), expected->Handle());
  }
  // This walk starts at inner1, where the forward one ended, so the wrap comes between last and
  // first.
  const TWinControl* backward[] = {last, first, inner2};
  for (const TWinControl* expected : backward) {
    PressKey(GetFocus(), VK_TAB, /*shift=*/true);
    EXPECT_EQ(GetFocus(), expected->Handle());
  }
  EXPECT_EQ(form->ActiveControl(), inner2);
  // Called directly, SelectNext also leaves the box after its last edit and goes on to the next
  // control of the form.
  form->SelectNext(inner2);
  EXPECT_EQ(GetFocus(), first->Handle());
}

TEST_F(Controls, EscapeClicksTheCancelButtonAndEnterTheFocusedButton) {
  auto* edit = Add<TEdit>(form.get(), 10, 10, 80, 20);
  auto* ok = Add<TButton>(form.get(), 10, 40, 80, 25);
  auto* cancel = Add<TButton>(form.get(), 100, 40, 80, 25);
  int okClicks = 0, cancelClicks = 0;
  std::wstring typed;
  ok->OnClick = [&] { ++okClicks; };
  cancel->OnClick = [&] { ++cancelClicks; };
  edit->OnKeyPress = [&](wchar_t& key) { typed += key; };
  form->CancelButton = cancel;
  ShowForm();

  edit->SetFocus();
  PressKey(edit->Handle(), VK_ESCAPE);
  EXPECT_EQ(cancelClicks, 1);
  PressKey(edit->Handle(), VK_RETURN);  // no button has the focus: the edit gets it
  EXPECT_EQ(typed, L"\r");
  EXPECT_EQ(okClicks, 0);
  ok->SetFocus();
  PressKey(ok->Handle(), VK_RETURN);
  EXPECT_EQ(okClicks, 1);
  EXPECT_EQ(cancelClicks, 1);

  // Without a cancel button Escape clicks nothing, so the count stays at 1.
  form->CancelButton = nullptr;
  PressKey(ok->Handle(), VK_ESCAPE);
  EXPECT_EQ(cancelClicks, 1);
}

TEST_F(Controls, KeyPressCanSwallowOrReplaceACharacter) {
  auto* edit = Add<TEdit>(form.get(), 10, 10, 80, 20);
  // The handler gets the character by reference: 0 drops it and another value takes its place.
  // Typing "axa" therefore gives b, nothing, b.
  edit->OnKeyPress = [](wchar_t& key) {
    if (key == L'x') key = 0;
    if (key == L'a') key = L'b';
  };
  ShowForm();
  edit->SetFocus();
  Type(edit->Handle(), L"axa");
  EXPECT_EQ(edit->Text(), "bb");
}

TEST_F(Controls, ExitOnlyWhenTheFocusStaysOnTheForm) {
  auto* edit = Add<TEdit>(form.get(), 10, 10, 80, 20);
  auto* other = Add<TEdit>(form.get(), 10, 40, 80, 20);
  int exits = 0;
  edit->OnExit = [&] { ++exits; };
  ShowForm();
  edit->SetFocus();
  other->SetFocus();
  EXPECT_EQ(exits, 1);

  // Going back to the edit sets up the second half: now the focus leaves for another form, which
  // must not count as an exit. The edit stays its form's active control, so it gets the focus back
  // later.
  edit->SetFocus();
  TForm second(nullptr);
  auto* elsewhere = new TEdit(&second);
  second.Show();
  elsewhere->SetFocus();
  Pump();
  EXPECT_EQ(exits, 1);
  // Back on the form, the focus returns to the edit.
  form->Show();
  Pump();
  EXPECT_EQ(GetFocus(), edit->Handle());
  EXPECT_EQ(exits, 1);
}

TEST_F(Controls, ExceptionFromAHandlerIsShownAndTheLoopGoesOn) {
  auto* failing = Add<TButton>(form.get(), 10, 10, 80, 25);
  auto* next = Add<TButton>(form.get(), 100, 10, 80, 25);
  failing->OnClick = [] { throw Exception("壊れました"); };
  bool nextRan = false;
  next->OnClick = [&] {
    nextRan = true;
    form->Close();
  };
  auto click = [&](TButton* button) {
    // This is the notification a button sends its parent. It is posted, not sent, so that the
    // handler runs inside the message loop and its exception takes the path under test.
    PostMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), LPARAM(button->Handle()));
  };
  ShowForm();
  // Set up before the loop starts, since a message box waits until someone answers it.
  DialogAnswerer boxes;
  // Fail twice, then carry on: each click is posted once the box before it is answered.
  boxes.OnAnswered = [&] { click(boxes.Boxes().size() == 1 ? failing : next); };
  click(failing);
  // The loop ends only because the second button's handler closes the main form, so returning at
  // all shows that both failures were survived.
  EXPECT_TRUE(RunUntilTerminated());
  EXPECT_TRUE(nextRan);
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  for (const auto& box : boxes.Boxes()) {
    EXPECT_EQ(box.text, "壊れました");
    EXPECT_EQ(box.caption, "Kivotra");
    EXPECT_NE(box.icon, DialogAnswerer::Icon::None);
  }
}

TEST_F(Controls, ExceptionFromATimerIsShownAndTheLoopGoesOn) {
  ShowForm();
  TTimer timer(nullptr);
  timer.SetInterval(10);
  timer.OnTimer = [&] {
    // Switched off before the throw, as nothing after it would run. Left on, the timer could fire
    // again and add more boxes than the one expected.
    timer.SetEnabled(false);
    throw Exception("時間切れ");
  };
  DialogAnswerer boxes;
  boxes.OnAnswered = [&] { form->Close(); };
  EXPECT_TRUE(RunUntilTerminated());
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "時間切れ");
}

TEST_F(Controls, CheckBoxClicksWhenItsStateChanges) {
  auto* box = Add<TCheckBox>(form.get(), 10, 10, 80, 20);
  int clicks = 0;
  box->OnClick = [&] { ++clicks; };
  ShowForm();
  // The box starts unchecked, so this changes nothing and must not click. A change made by code
  // does click, just as one made by the user.
  box->SetChecked(false);
  EXPECT_EQ(clicks, 0);
  box->SetChecked(true);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(box->Checked());
  box->SetChecked(true);
  EXPECT_EQ(clicks, 1);
  SendMessageW(box->Handle(), BM_CLICK, 0, 0);  // as the mouse would
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(box->Checked());
}

TEST_F(Controls, ListViewKeepsRowTextsInUnicodeAndItsMarks) {
  ASSERT_EQ(GetACP(), 932u) << "run the tests through tools/wine-env.sh";
  auto* list = Add<TListView>(form.get(), 10, 10, 250, 150);
  list->AddColumn("名前", 150);
  list->AddColumn("結果", 50);
  int doubleClicks = 0;
  list->OnDblClick = [&] { ++doubleClicks; };
  ShowForm();

  const std::string sjisName = "C:\\画像\\Ünï.bmp";  // Ü and ï have no place in code page 932
  // Far longer than MAX_PATH, so a fixed buffer of that size would cut the caption read back
  // below.
  const std::string longName(700, 'n');
  EXPECT_EQ(list->AddItem(sjisName), 0);
  EXPECT_EQ(list->AddItem("C:\\B.GIF"), 1);
  EXPECT_EQ(list->AddItem(longName), 2);
  EXPECT_EQ(list->Count(), 3);
  EXPECT_EQ(list->ItemCaption(0), sjisName);
  EXPECT_EQ(list->ItemCaption(2), longName);
  // Sub items are numbered from 0 without counting the caption: sub item 0 of row 0 is empty
  // although that row has a caption.
  list->SetSubItem(1, 0, "OK");
  EXPECT_EQ(list->SubItem(1, 0), "OK");
  EXPECT_EQ(list->SubItem(0, 0), "");
  list->SetItemCaption(1, "C:\\C.GIF");
  EXPECT_EQ(list->ItemCaption(1), "C:\\C.GIF");

  list->SetItemSelected(0, true);
  list->SetItemSelected(2, true);
  // Focus and selection are separate marks: row 1 gets the focus while it stays unselected.
  list->SetItemFocused(1, true);
  EXPECT_TRUE(list->ItemSelected(0));
  EXPECT_FALSE(list->ItemSelected(1));
  EXPECT_TRUE(list->ItemSelected(2));  // several rows at once
  EXPECT_TRUE(list->ItemFocused(1));
  list->SetItemFocused(2, true);
  EXPECT_FALSE(list->ItemFocused(1));  // one focus mark only
  list->SetItemSelected(0, false);
  EXPECT_FALSE(list->ItemSelected(0));

  // The column caption as the header shows it.
  wchar_t text[32] = {};
  LVCOLUMNW column{};
  // The mask tells the list view which fields to fill in; without these flags the text and width
  // would not be asked for.
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.pszText = text;
  column.cchTextMax = 32;
  ASSERT_TRUE(SendMessageW(list->Handle(), LVM_GETCOLUMNW, 0, LPARAM(&column)));
  EXPECT_STREQ(text, L"名前");
  EXPECT_EQ(column.cx, 150);

  RECT row;
  ListView_GetItemRect(list->Handle(), 0, &row, LVIR_LABEL);
  // A point just inside the label of row 0, at half its height. The messages below follow the
  // order of a real double click: down, up, double click, up.
  const LPARAM at = MAKELPARAM(row.left + 4, (row.top + row.bottom) / 2);
  SendMessageW(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(list->Handle(), WM_LBUTTONUP, 0, at);
  SendMessageW(list->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageW(list->Handle(), WM_LBUTTONUP, 0, at);
  Pump();
  EXPECT_EQ(doubleClicks, 1);
}

TEST_F(Controls, BottomAlignedControlFollowsTheFormsSize) {
  auto* bar = Add<TStatusBar>(form.get(), 0, 0, 0, 22);
  bar->SetAlign(TAlign::alBottom);
  bar->SetSimpleText("準備ができました");
  // Two heights, so the second pass shows that the bar moves with the form and not only that it
  // was placed once. The bar's own width of 0 gives way to the client width, while its height of
  // 22 is kept.
  for (int height : {200, 260}) {
    form->SetBounds(50, 50, 320, height);
    RECT client;
    GetClientRect(form->Handle(), &client);
    EXPECT_EQ(bar->Top(), client.bottom - 22);
    EXPECT_EQ(bar->Left(), 0);
    EXPECT_EQ(bar->Width(), client.right);
    EXPECT_EQ(bar->Height(), 22);
  }
  EXPECT_EQ(bar->SimpleText(), "準備ができました");
}

namespace {
// Paints a known pattern: each pixel's colour from its place.
class Pattern : public TControl {
 public:
  using TControl::TControl;
  // Part of every pixel's value, so a picture left from an earlier paint can be told from the
  // latest. At the second paint, pixel 9,7 holds 63 + 28672 + 2 = 28737.
  int paints = 0;

 protected:
  void Paint() override {
    ++paints;
    TBitmap& b = Canvas().Bitmap();
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x)
        b.ScanLine(y)[x] = std::uint32_t(x * 7 + (y << 12) + paints);
  }
};
}  // namespace

TEST_F(Controls, ControlWindowShowsWhatItsControlPaints) {
  auto* panel = Add<TPanel>(form.get(), 5, 5, 60, 50);
  Pattern pattern(nullptr);
  pattern.SetBounds(3, 4, 40, 30);
  // The window takes its place and size from the control it shows.
  auto* window = new TControlWindow(panel, pattern);
  EXPECT_EQ(window->Left(), 3);
  EXPECT_EQ(window->Top(), 4);
  EXPECT_EQ(window->Width(), 40);
  EXPECT_EQ(window->Height(), 30);
  ShowForm();
  // How often showing the form paints is left open; later counts are measured from this one.
  const int paintsAfterShow = pattern.paints;
  EXPECT_GE(paintsAfterShow, 1);

  RECT dirty;
  EXPECT_FALSE(GetUpdateRect(window->Handle(), &dirty, FALSE));
  // Invalidate only marks the window as needing a paint; Update then paints at once, and exactly
  // once.
  pattern.Invalidate();
  EXPECT_TRUE(GetUpdateRect(window->Handle(), &dirty, FALSE));
  pattern.Update();
  EXPECT_EQ(pattern.paints, paintsAfterShow + 1);

  TBitmap screen;
  screen.SetSize(40, 30);
  HDC dc = GetDC(window->Handle());
  BitBlt(screen.DC(), 0, 0, 40, 30, dc, 0, 0, SRCCOPY);
  ReleaseDC(window->Handle(), dc);
  // GDI may hold drawing calls back in a batch, so they are flushed before the bitmap's memory is
  // read directly.
  GdiFlush();
  for (int y = 0; y < 30; y += 7) {
    for (int x = 0; x < 40; x += 9) {
      EXPECT_EQ(screen.ScanLine(y)[x] & 0xFFFFFF,
                std::uint32_t(x * 7 + (y << 12) + pattern.paints) & 0xFFFFFF)
          << x << ',' << y;
    }
  }
  // The panel lives until TearDown, when pattern has already gone out of scope, so the window
  // cannot be left for the panel to destroy.
  delete window;  // before the control it shows
}

namespace {
// The low two bits hold the pitch. Returning 0 ends the enumeration at the first font.
int CALLBACK PitchOf(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
  *reinterpret_cast<BYTE*>(data) = font->lfPitchAndFamily & 3;
  return 0;
}
}  // namespace

TEST(Fonts, MissingFaceIsReplacedByAProportionalOneOfTheCharacterSet) {
  const std::wstring stand_in = InstalledFace(L"Kivotra No Such Font", SHIFTJIS_CHARSET);
  ASSERT_NE(stand_in, L"Kivotra No Such Font");
  // A leading @ marks the faces Windows offers for vertical writing, which would show text turned
  // on its side.
  EXPECT_NE(stand_in[0], L'@');
  EXPECT_EQ(InstalledFace(stand_in, SHIFTJIS_CHARSET), stand_in);  // found as it is

  HDC dc = GetDC(nullptr);
  LOGFONTW wanted{};
  wanted.lfCharSet = SHIFTJIS_CHARSET;
  lstrcpynW(wanted.lfFaceName, stand_in.c_str(), LF_FACESIZE);
  BYTE pitch = 0;
  EnumFontFamiliesExW(dc, &wanted, PitchOf, LPARAM(&pitch), 0);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(pitch, VARIABLE_PITCH);
}
