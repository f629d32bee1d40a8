// The clip file list of the main window, driven as a user would: drops,
// the real clipboard, the menu and its keys, the Add dialog.
#include "mainform.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog_answerer.h"
#include "main_window_fixture.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/filename.h"
#include "window_testing.h"

namespace {

using Names = std::vector<std::string>;

// A drop as the shell makes it: wide names, each ended by a zero, and one
// more zero at the end.
HGLOBAL Drop(TForm1& form, const std::vector<std::wstring>& names) {
  std::wstring list;
  for (const std::wstring& name : names) list += name + L'\0';
  list += L'\0';
  const std::size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  HGLOBAL drop = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  auto* header = static_cast<DROPFILES*>(GlobalLock(drop));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  std::copy(list.begin(), list.end(), reinterpret_cast<wchar_t*>(header + 1));
  GlobalUnlock(drop);
  SendMessageW(form.Handle(), WM_DROPFILES, WPARAM(drop), 0);
  return drop;
}

std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return "(clipboard busy)";
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    text = static_cast<const char*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

// Text put on the clipboard from outside the list; empty puts nothing.
void PutOnClipboard(HWND owner, UINT format, const void* data, std::size_t bytes) {
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  if (bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(block), data, bytes);
    GlobalUnlock(block);
    SetClipboardData(format, block);
  }
  CloseClipboard();
}
void PutText(HWND owner, const std::string& text) {
  PutOnClipboard(owner, CF_TEXT, text.c_str(), text.size() + 1);
}
void ClearClipboard(HWND owner) { PutOnClipboard(owner, CF_TEXT, nullptr, 0); }

// A key pressed with Ctrl held, through the message pump.
void PressWithCtrl(HWND target, UINT virtualKey) {
  BYTE saved[256], keys[256];
  GetKeyboardState(saved);
  std::copy(saved, saved + 256, keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  PostMessageW(target, WM_KEYDOWN, virtualKey, 1);
  PostMessageW(target, WM_KEYUP, virtualKey, 1 | (LPARAM(3) << 30));
  Pump();
  SetKeyboardState(saved);
}

// Another program holding the clipboard open until released.
struct ClipboardHolder {
  HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = nullptr;

  ClipboardHolder() {
    thread = CreateThread(nullptr, 0, Hold, this, 0, nullptr);
    WaitForSingleObject(opened, INFINITE);
  }
  ~ClipboardHolder() {
    SetEvent(release);
    WaitForSingleObject(thread, INFINITE);
    for (HANDLE h : {opened, release, thread}) CloseHandle(h);
  }
  static DWORD WINAPI Hold(LPVOID self) {
    auto& h = *static_cast<ClipboardHolder*>(self);
    HWND window =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    OpenClipboard(window);
    SetEvent(h.opened);
    WaitForSingleObject(h.release, INFINITE);
    CloseClipboard();
    DestroyWindow(window);
    return 0;
  }
};

void CALLBACK CloseMenu(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  EndMenu();
}

// From the bottom of the open menu: past "画像を見る" and the separator to
// "すべて選択", chosen with Enter.
void CALLBACK ChooseSelectAll(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  for (WPARAM key : {VK_UP, VK_UP, VK_RETURN}) {
    PostMessageW(GetFocus(), WM_KEYDOWN, key, 1);
    PostMessageW(GetFocus(), WM_KEYUP, key, 1 | (LPARAM(3) << 30));
  }
}

class ClipList : public MainWindowFixture {
 protected:
  std::vector<int> Selected() const {
    std::vector<int> rows;
    for (int i = 0; i < list->Count(); ++i)
      if (list->ItemSelected(i)) rows.push_back(i);
    return rows;
  }
  void Select(std::initializer_list<int> rows) {
    list->SetAllSelected(false);
    for (int row : rows) list->SetItemSelected(row, true);
  }
  void Fill(const Names& names) { form->AddFiles(names); }
};

TEST_F(ClipList, DroppedNamesJoinInCaptionOrderOnceEach) {
  HGLOBAL drop = Drop(*form, {L"C:\\pics\\c.bmp", L"C:\\pics\\B.bmp", L"C:\\pics\\a.bmp"});
  // Locale order, not byte order: "B" between "a" and "c".
  EXPECT_EQ(Rows(), (Names{"C:\\pics\\a.bmp", "C:\\pics\\B.bmp", "C:\\pics\\c.bmp"}));
  EXPECT_EQ(Results(), (Names{" ", " ", " "}));
  EXPECT_EQ(list->FocusedIndex(), 0);  // the last name dropped
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(GlobalSize(drop), 0u) << "the drop was not released";

  // Already listed, also in other letter case, or twice in one drop: once.
  // Selections stay.
  list->SetItemSelected(2, true);
  list->SetSubItem(2, 0, "OK");
  Drop(*form, {L"c:\\PICS\\A.BMP", L"C:\\pics\\b2.bmp", L"C:\\PICS\\B2.BMP", L"C:\\pics\\c.bmp"});
  EXPECT_EQ(Rows(),
            (Names{"C:\\pics\\a.bmp", "C:\\pics\\B.bmp", "C:\\pics\\b2.bmp", "C:\\pics\\c.bmp"}));
  EXPECT_EQ(Results(), (Names{" ", " ", " ", "OK"}));
  EXPECT_EQ(Selected(), (std::vector<int>{3}));
  EXPECT_EQ(list->FocusedIndex(), 2);

  // Letter case beyond ASCII counts as well; other letters do not.
  Drop(*form, {L"C:\\Ünï-한.bmp", L"c:\\üNÏ-한.BMP", L"C:\\Unï-한.bmp"});
  EXPECT_EQ(list->Count(), 6);
  EXPECT_GE(list->FindCaption("C:\\Ünï-한.bmp"), 0);
  EXPECT_GE(list->FindCaption("C:\\Unï-한.bmp"), 0);
}

TEST_F(ClipList, DroppedNamesAreKeptWholeWhateverTheirLettersAndLength) {
  ASSERT_EQ(GetACP(), 932u) << "run the tests through tools/wine-env.sh";
  const std::wstring longName = L"C:\\" + std::wstring(438, L'n');  // 441 characters
  Drop(*form, {L"C:\\画像\\写真.gif", longName, L"D:\\folder", L"C:\\Ünï-한.bmp"});
  // Folders and names no reader takes are listed all the same.
  EXPECT_EQ(Rows(), (Names{"C:\\" + std::string(438, 'n'), "C:\\Ünï-한.bmp", "C:\\画像\\写真.gif",
                           "D:\\folder"}));
}

// A long name gives way in its folder part in its row and above the
// preview: the file's own name stays in view, so rows of one folder can be
// told apart. A name that fits shows whole.
TEST_F(ClipList, ALongNameKeepsItsFileNameInViewInItsRowAndAboveThePreview) {
  const std::string folder = "C:\\" + std::string(40, 'd') + "\\写真-ü\\" + std::string(20, 'e');
  const Names names{"C:\\a.bmp", folder + "\\p0001.bmp", folder + "\\p0002.bmp"};
  form->AddFiles(names);
  ASSERT_EQ(Rows(), names);
  for (int row = 1; row < 3; ++row) {
    SCOPED_TRACE(row);
    const std::string shown = list->ShownText(row, 0);
    EXPECT_NE(shown.find("..."), std::string::npos) << shown;
    const std::string end = "\\p000" + std::to_string(row) + ".bmp";
    EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), end.size())), end) << shown;
  }
  EXPECT_EQ(list->ShownText(0, 0), "C:\\a.bmp");
  RedrawWindow(list->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);

  form->ShowFile(names[1]);
  const std::string caption = form->GroupBoxImageInfo->ShownCaption();
  EXPECT_EQ(form->GroupBoxImageInfo->Caption(), names[1]);
  EXPECT_NE(caption.find("..."), std::string::npos) << caption;
  EXPECT_EQ(caption.substr(caption.size() - 10), "\\p0001.bmp") << caption;
  RedrawWindow(form->GroupBoxImageInfo->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  form->ShowFile(names[0]);
  EXPECT_EQ(form->GroupBoxImageInfo->ShownCaption(), names[0]);
}

TEST_F(ClipList, CopyAndCutPutTheSelectedNamesOnTheClipboard) {
  Fill({"C:\\A.BMP", "C:\\B.GIF", "C:\\C.PNG"});
  PutText(form->Handle(), "before");
  form->KCopyClick();  // nothing selected: nothing happens
  EXPECT_EQ(ClipboardText(), "before");

  Select({0, 1});
  form->KCopyClick();
  EXPECT_EQ(ClipboardText(), "C:\\A.BMP\r\nC:\\B.GIF\r\n");
  EXPECT_EQ(Rows().size(), 3u);

  // Pasted into an empty list, the text gives the same rows.
  TForm1 other(nullptr);
  other.KPasteClick();
  ASSERT_EQ(other.ListViewClip->Count(), 2);
  EXPECT_EQ(other.ListViewClip->ItemCaption(0), "C:\\A.BMP");
  EXPECT_EQ(other.ListViewClip->ItemCaption(1), "C:\\B.GIF");

  Select({0, 2});
  form->KCutClick();
  EXPECT_EQ(Rows(), (Names{"C:\\B.GIF"}));
  EXPECT_EQ(ClipboardText(), "C:\\A.BMP\r\nC:\\C.PNG\r\n");
}

TEST_F(ClipList, CutKeepsTheRowsWhenTheClipboardCannotBeHad) {
  Fill({"C:\\A.BMP", "C:\\B.GIF"});
  Select({0});
  {
    ClipboardHolder otherProgram;
    EXPECT_THROW(form->KCutClick(), Exception);
  }
  EXPECT_EQ(Rows(), (Names{"C:\\A.BMP", "C:\\B.GIF"}));
}

TEST_F(ClipList, PasteTakesOneNamePerLineOfAllTheText) {
  // 200 names of 60 characters: far beyond any fixed buffer, all of them come.
  std::string manyLines;
  Names manyNames;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "C:\\L" + std::to_string(100 + i) + std::string(51, 'x') + ".b";
    manyLines += name + "\r\n";
    manyNames.push_back(name);
  }
  ASSERT_EQ(manyNames[0].size(), 60u);
  struct Case {
    const char* name;
    std::string text;
    Names rows;
  };
  const Case cases[] = {
      {"CR LF, CR and LF breaks", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"empty lines between names", "a\r\n\r\nb\r\n\r\n", {"", "a", "b"}},
      {"blanks around a name", " a \t\r\n", {"a"}},
      {"copied as path and as URL",
       "\"C:\\My Pictures\\a.bmp\"\r\nfile:///C:/My%20Pictures/%E5%86%99.bmp\r\n",
       {"C:\\My Pictures\\a.bmp", "C:\\My Pictures\\写.bmp"}},
      {"nothing after the last break", "a\n", {"a"}},
      {"one long line", std::string(5000, 'x'), {std::string(5000, 'x')}},
      {"many lines", manyLines, manyNames},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list->SetAllSelected(true);
    form->KDeleteClick();
    PutText(form->Handle(), c.text);
    form->KPasteClick();
    EXPECT_EQ(Rows(), c.rows);
  }

  // No plain text on the clipboard: nothing added.
  ClearClipboard(form->Handle());
  form->KPasteClick();
  EXPECT_EQ(Rows(), manyNames);
}

TEST_F(ClipList, PasteTakesUnicodeTextAndTextOfTheAnsiCodePage) {
  const std::wstring text = L"C:\\画像Ü.bmp\r\n";
  PutOnClipboard(form->Handle(), CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  form->KPasteClick();
  PutText(form->Handle(), "C:\\\x89\xe6\x91\x9c.gif");  // C:\画像.gif in code page 932
  form->KPasteClick();
  EXPECT_EQ(Rows(), (Names{"C:\\画像.gif", "C:\\画像Ü.bmp"}));
}

TEST_F(ClipList, DeleteRemovesTheSelectedRowsOnly) {
  struct Case {
    std::initializer_list<int> selected;
    Names left;
  };
  const Case cases[] = {
      {{1, 2}, {"1", "4"}}, {{0, 1}, {"3", "4"}},       {{0, 2}, {"2", "4"}},
      {{0, 1, 2, 3}, {}},   {{}, {"1", "2", "3", "4"}},
  };
  for (const Case& c : cases) {
    list->SetAllSelected(true);
    form->KDeleteClick();
    Fill({"1", "2", "3", "4"});
    Select(c.selected);
    form->KDeleteClick();
    EXPECT_EQ(Rows(), c.left);
  }
}

TEST_F(ClipList, SelectAllFocusesTheListAndARow) {
  form->EditLeft->SetFocus();
  form->KAllSelectClick();  // an empty list: nothing to select or focus
  EXPECT_EQ(list->FocusedIndex(), -1);
  EXPECT_EQ(GetFocus(), list->Handle());

  Fill({"a", "b", "c"});
  list->SetItemFocused(2, false);
  ASSERT_EQ(list->FocusedIndex(), -1);
  form->KAllSelectClick();
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(list->FocusedIndex(), 0);

  list->SetItemFocused(1, true);
  form->KAllSelectClick();
  EXPECT_EQ(list->FocusedIndex(), 1);  // a focused row keeps the mark
}

TEST_F(ClipList, ViewShowsTheFirstSelectedRow) {
  Fill({"C:\\missing\\a.bmp", "C:\\missing\\b.bmp", "C:\\missing\\c.bmp"});
  form->KViewClick();  // nothing selected
  EXPECT_EQ(form->GroupBoxImageInfo->Caption(), "");

  RECT row;
  ListView_GetItemRect(list->Handle(), 2, &row, LVIR_LABEL);
  const LPARAM onRow2 = MAKELPARAM(row.left + 4, (row.top + row.bottom) / 2);
  struct Route {
    const char* name;
    std::function<void()> act;
  };
  const Route routes[] = {
      {"menu item", [&] { form->KView->Click(); }},
      {"Enter", [&] { PressKey(list->Handle(), VK_RETURN); }},
      {"double click",
       [&] {
         // The click selects row 2 alone; the double click then shows it.
         SendMessageW(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, onRow2);
         SendMessageW(list->Handle(), WM_LBUTTONUP, 0, onRow2);
         SendMessageW(list->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, onRow2);
         SendMessageW(list->Handle(), WM_LBUTTONUP, 0, onRow2);
       }},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    form->GroupBoxImageInfo->SetCaption("");
    Select({1, 2});
    list->SetFocus();
    route.act();
    EXPECT_EQ(form->GroupBoxImageInfo->Caption(), route.name == std::string("double click")
                                                      ? "C:\\missing\\c.bmp"
                                                      : "C:\\missing\\b.bmp");
    EXPECT_EQ(form->ButtonImageInfo->Caption(), "Invalid");
  }
}

TEST_F(ClipList, MenuItemsShortcutsAndStartStates) {
  struct Item {
    TMenuItem* item;
    const char* text;  // as the menu shows it
    bool enabled;
  };
  const Item items[] = {
      {form->KAdd, "追加...\tIns", true},
      {form->KCut, "切り取り\tCtrl+X", false},
      {form->KCopy, "コピー\tCtrl+C", false},
      {form->KPaste, "貼り付け\tCtrl+V", false},
      {form->KDelete, "削除\tDel", false},
      {form->KAllSelect, "すべて選択\tCtrl+A", true},
      {form->N1, "", true},
      {form->KView, "画像を見る", true},
  };
  HMENU menu = form->PopupMenuClipList->Handle();
  ASSERT_EQ(GetMenuItemCount(menu), 8);
  for (int i = 0; i < 8; ++i) {
    const Item& expected = items[i];
    SCOPED_TRACE(expected.text);
    EXPECT_EQ(form->PopupMenuClipList->Items()[std::size_t(i)], expected.item);
    wchar_t text[64] = {};
    GetMenuStringW(menu, UINT(i), text, 64, MF_BYPOSITION);
    EXPECT_EQ(WideToUtf8(text), expected.text);
    const UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    if (expected.item == form->N1) {
      EXPECT_TRUE(state & MF_SEPARATOR);
    } else {
      EXPECT_EQ(!(state & MF_GRAYED), expected.enabled);
      EXPECT_EQ(expected.item->Enabled(), expected.enabled);
    }
  }
}

TEST_F(ClipList, OpeningTheMenuSetsWhatCanBeDone) {
  struct State {
    bool cutCopyDelete, paste, allSelectView;
  };
  auto states = [&] {
    EXPECT_EQ(form->KCut->Enabled(), form->KCopy->Enabled());
    EXPECT_EQ(form->KCut->Enabled(), form->KDelete->Enabled());
    EXPECT_EQ(form->KAllSelect->Enabled(), form->KView->Enabled());
    EXPECT_TRUE(form->KAdd->Enabled());
    return State{form->KCut->Enabled(), form->KPaste->Enabled(), form->KAllSelect->Enabled()};
  };
  auto expect = [&](State expected) {
    form->PopupMenuClipListPopup();
    const State s = states();
    EXPECT_EQ(s.cutCopyDelete, expected.cutCopyDelete);
    EXPECT_EQ(s.paste, expected.paste);
    EXPECT_EQ(s.allSelectView, expected.allSelectView);
  };
  ClearClipboard(form->Handle());
  expect({false, false, false});
  form->KAdd->SetEnabled(false);
  form->PopupMenuClipListPopup();
  EXPECT_FALSE(form->KAdd->Enabled());  // never touched
  form->KAdd->SetEnabled(true);

  // Rows, one of them selected but none focused: the focus mark counts.
  Fill({"a", "b"});
  list->SetItemFocused(1, false);
  Select({0});
  expect({false, false, true});
  list->SetItemFocused(1, true);
  list->SetAllSelected(false);
  expect({true, false, true});
  PutText(form->Handle(), "x");
  expect({true, true, true});
  // Text of another format only is no plain text.
  const DWORD number = 7;
  PutOnClipboard(form->Handle(), RegisterClipboardFormatW(L"Kivotra.Test"), &number, sizeof number);
  expect({true, false, true});

  // The real menu, opened by the menu key and by a right click, then closed.
  ClearClipboard(form->Handle());
  const LPARAM onList = MAKELPARAM(30, 30);
  const std::function<void()> opens[] = {
      [&] { SendMessageW(list->Handle(), WM_CONTEXTMENU, WPARAM(list->Handle()), -1); },
      [&] {
        PostMessageW(list->Handle(), WM_RBUTTONUP, 0, onList);
        SendMessageW(list->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, onList);
      },
  };
  for (const auto& open : opens) {
    form->KPaste->SetEnabled(true);
    SetTimer(nullptr, 0, 50, CloseMenu);
    open();
    Pump();
    EXPECT_FALSE(form->KPaste->Enabled());
  }

  // An item chosen in the open menu does its work.
  list->SetAllSelected(false);
  SetTimer(nullptr, 0, 50, ChooseSelectAll);
  opens[0]();
  Pump();
  EXPECT_TRUE(list->ItemSelected(0) && list->ItemSelected(1));
}

TEST_F(ClipList, ShortcutsActThroughTheItemsWhileTheListHasTheFocus) {
  std::vector<wchar_t> chars;
  list->OnKeyPress = [&](wchar_t& key) { chars.push_back(key); };
  list->SetFocus();

  // On a fresh window, without the menu ever opened, a key acts exactly
  // when its item would be enabled: no focused row, so Copy and Delete
  // do nothing; the rows added by paste then give one.
  PutText(form->Handle(), "C:\\a.bmp\r\nC:\\b.bmp\r\nC:\\c.bmp\r\n");
  PressWithCtrl(list->Handle(), 'V');
  EXPECT_EQ(Rows(), (Names{"C:\\a.bmp", "C:\\b.bmp", "C:\\c.bmp"}));
  list->SetItemFocused(list->FocusedIndex(), false);
  Select({0});
  PutText(form->Handle(), "C:\\pasted.bmp\r\n");
  PressWithCtrl(list->Handle(), 'C');
  PressKey(list->Handle(), VK_DELETE);
  PressWithCtrl(list->Handle(), 'X');
  EXPECT_EQ(ClipboardText(), "C:\\pasted.bmp\r\n");
  EXPECT_EQ(Rows().size(), 3u);
  EXPECT_TRUE(chars.empty());          // no control characters reached the list
  PressWithCtrl(list->Handle(), 'B');  // no item has it
  EXPECT_EQ(chars, (std::vector<wchar_t>{2}));
  list->SetItemFocused(0, true);

  PressWithCtrl(list->Handle(), 'V');
  EXPECT_EQ(Rows(), (Names{"C:\\a.bmp", "C:\\b.bmp", "C:\\c.bmp", "C:\\pasted.bmp"}));
  Select({1});
  PressWithCtrl(list->Handle(), 'C');
  EXPECT_EQ(ClipboardText(), "C:\\b.bmp\r\n");
  Select({0});
  PressWithCtrl(list->Handle(), 'X');
  EXPECT_EQ(ClipboardText(), "C:\\a.bmp\r\n");
  Select({0});
  PressKey(list->Handle(), VK_DELETE);
  EXPECT_EQ(Rows(), (Names{"C:\\c.bmp", "C:\\pasted.bmp"}));
  PressWithCtrl(list->Handle(), 'A');
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1}));

  // Elsewhere in the window the keys are the field's own.
  form->EditSavePath->SetFocus();
  PressKey(form->EditSavePath->Handle(), VK_DELETE);
  EXPECT_EQ(Rows().size(), 2u);

  // Text copied elsewhere after the menu found none is pasted by key all
  // the same: the key looks at the clipboard as the menu would.
  ClearClipboard(form->Handle());
  form->PopupMenuClipListPopup();
  PutText(form->Handle(), "C:\\later.bmp");
  list->SetFocus();
  PressWithCtrl(list->Handle(), 'V');
  EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(ClipList, AddChoosesFilesInTheOpenDialog) {
  TempFolder folder;
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
    WriteBitmap24(folder.Path(name), 1, 1, [](int, int) { return 0u; });
  char startedIn[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, startedIn);
  SetCurrentDirectoryA(folder.Path("").c_str());

  std::wstring filterShown, reopenedIn;
  bool readOnlyBoxShown = true;
  DialogAnswerer answers({
      [&](HWND box) {
        HWND filter = GetDlgItem(box, 0x470);
        wchar_t text[64] = {};
        SendMessageW(filter, CB_GETLBTEXT, SendMessageW(filter, CB_GETCURSEL, 0, 0), LPARAM(text));
        filterShown = text;
        readOnlyBoxShown = IsWindowVisible(GetDlgItem(box, 0x410)) != FALSE;
        DialogAnswerer::ChooseFiles(L"\"c.bmp\" \"a.bmp\"")(box);
      },
      [&](HWND box) {
        wchar_t shown[MAX_PATH] = {};
        SendMessageW(box, CDM_GETFOLDERPATH, MAX_PATH, LPARAM(shown));
        reopenedIn = shown;
        DialogAnswerer::Press(IDCANCEL)(box);
      },
  });
  form->KAddClick();
  const std::string dir = folder.Path("");
  EXPECT_EQ(Rows(), (Names{dir + "a.bmp", dir + "c.bmp"}));
  EXPECT_EQ(list->FocusedIndex(), 0);  // a.bmp came last
  // Elsewhere now, and the shared dialog used by another command since:
  // the Add dialog still reopens in the folder used last.
  SetCurrentDirectoryA(startedIn);
  form->OpenDialog->FileName = std::string(startedIn) + "\\*.exe";
  form->KAddClick();  // cancelled
  EXPECT_EQ(WideToUtf8(reopenedIn) + "\\", dir);

  ASSERT_EQ(answers.Boxes().size(), 2u);
  EXPECT_EQ(answers.Boxes()[0].caption, "ｸﾘｯﾌﾟﾌｧｲﾙの追加");
  EXPECT_EQ(WideToUtf8(filterShown), "すべてのﾌｧｲﾙ(*.*)");
  EXPECT_FALSE(readOnlyBoxShown);
  EXPECT_EQ(Rows().size(), 2u);
}

}  // namespace
