// The output folder picker, opened from the main window's Browse button
// and driven while it is shown.
#include "brwsedir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "design_layout.h"
#include "main_window_fixture.h"
#include "platform/filename.h"
#include "window_testing.h"

namespace {

// Runs `step` once the dialog is shown by what the test starts next. A
// dialog the step left open is closed after a while, failing the test.
class WhileShown {
 public:
  explicit WhileShown(std::function<void()> step) : FStep(std::move(step)) {
    FActive = this;
    FTimer = SetTimer(nullptr, 0, 10, Tick);
  }
  ~WhileShown() {
    KillTimer(nullptr, FTimer);
    FActive = nullptr;
  }
  bool Ran() const { return FRan; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    WhileShown* self = FActive;
    if (!self || !IsWindowVisible(BrowseDirDialog->Handle())) return;
    if (self->FRan) {
      if (++self->ticksAfter < 300) return;
      ADD_FAILURE() << "the dialog was left open";
      BrowseDirDialog->ModalResult = mrNo;  // neither OK nor Cancel
      return;
    }
    self->FRan = true;
    self->FStep();
  }
  static WhileShown* FActive;
  std::function<void()> FStep;
  UINT_PTR FTimer;
  bool FRan = false;
  int ticksAfter = 0;
};
WhileShown* WhileShown::FActive = nullptr;

// Folders made for a test, removed deepest first.
class Folders {
 public:
  std::string Make(const std::string& path) {
    CreateDirectoryW(Utf8ToWide(path).c_str(), nullptr);
    FMade.push_back(path);
    return path;
  }
  ~Folders() {
    for (auto it = FMade.rbegin(); it != FMade.rend(); ++it)
      RemoveDirectoryW(Utf8ToWide(*it).c_str());
  }

 private:
  std::vector<std::string> FMade;
};

void DoubleClickItem(TDirectoryListBox& list, int index) {
  RECT r;
  SendMessageW(list.Handle(), LB_GETITEMRECT, WPARAM(index), LPARAM(&r));
  const LPARAM at = MAKELPARAM(r.left + 4, (r.top + r.bottom) / 2);
  SendMessageW(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(list.Handle(), WM_LBUTTONUP, 0, at);
  SendMessageW(list.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageW(list.Handle(), WM_LBUTTONUP, 0, at);
  Pump();
}

int ItemOf(const TDirectoryListBox& list, const std::string& path) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.ItemPath(i) == path) return i;
  return -1;
}

class BrowseDialog : public MainWindowFixture {
 protected:
  static void SetUpTestSuite() {
    if (!BrowseDirDialog) BrowseDirDialog = new TBrowseDirDialog(nullptr);
  }
  TBrowseDirDialog& dialog = *BrowseDirDialog;
  TDirectoryListBox& list = *BrowseDirDialog->DirectoryListBox;

  void SetField(const std::string& text) { form->EditSavePath->SetText(text); }
  std::string Field() const { return form->EditSavePath->Text(); }
  // Opens the dialog from the Browse button; `step` runs while it is shown
  // and must close it.
  void Browse(std::function<void()> step) {
    WhileShown shown(std::move(step));
    form->ButtonBrowse->Click();
    EXPECT_TRUE(shown.Ran());
    EXPECT_FALSE(IsWindowVisible(dialog.Handle()));
  }
  void PressInDialog(UINT key) {
    HWND focus = GetFocus();
    PressKey(focus ? focus : dialog.Handle(), key);
  }
  TempFolder temp;
  Folders folders;
};

}  // namespace

// At the screen's DPI (the tests run at 144 DPI too): every edge of the
// design scaled.
TEST_F(BrowseDialog, IsLaidOutAsDesigned) {
  const int dpi = ExpectedDpi();
  ASSERT_EQ(dialog.PixelsPerInch(), dpi);
  auto at = [dpi](int v) { return MulDiv(v, dpi, 96); };
  EXPECT_EQ(dialog.Caption(), "Browse");
  RECT client;
  GetClientRect(dialog.Handle(), &client);
  EXPECT_EQ(client.right, at(168));
  EXPECT_EQ(client.bottom, at(293));
  const LONG style = GetWindowLongW(dialog.Handle(), GWL_STYLE);
  EXPECT_FALSE(style & WS_SYSMENU) << "no title-bar buttons";
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_EQ(dialog.Left(), (GetSystemMetrics(SM_CXSCREEN) - dialog.Width()) / 2);
  EXPECT_EQ(dialog.Top(), (GetSystemMetrics(SM_CYSCREEN) - dialog.Height()) / 2);

  struct Place {
    TWinControl* control;
    int left, top, width, height;
  };
  for (const Place& p :
       {Place{dialog.PanelDir, 8, 8, 153, 17}, Place{dialog.LabelDir, 8, 2, 137, 17},
        Place{dialog.DirectoryListBox, 8, 32, 153, 193}, Place{dialog.OKBtn, 7, 260, 75, 25},
        Place{dialog.CancelBtn, 87, 260, 75, 25}}) {
    EXPECT_EQ(p.control->Left(), at(p.left)) << p.control->Caption();
    EXPECT_EQ(p.control->Top(), at(p.top)) << p.control->Caption();
    EXPECT_EQ(p.control->Width(), at(p.left + p.width) - at(p.left)) << p.control->Caption();
    EXPECT_EQ(p.control->Height(), at(p.top + p.height) - at(p.top)) << p.control->Caption();
  }
  EXPECT_EQ(dialog.DriveComboBox->Left(), at(8));
  EXPECT_EQ(dialog.DriveComboBox->Top(), at(232));
  EXPECT_EQ(dialog.DriveComboBox->Width(), at(8 + 153) - at(8));
  EXPECT_LT(dialog.DriveComboBox->Top() + dialog.DriveComboBox->Height(), dialog.OKBtn->Top())
      << "the closed drive chooser stays clear of the buttons";
  RECT dropped;
  SendMessageW(dialog.DriveComboBox->Handle(), CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));
  EXPECT_GT(dropped.bottom - dropped.top, 100) << "the dropped list shows several drives";
  EXPECT_EQ(SendMessageW(list.Handle(), LB_GETITEMHEIGHT, 0, 0), at(16));
  // The label's path fits its scaled width.
  EXPECT_LE(dialog.LabelDir->TextWidth(), dialog.LabelDir->Width());
  EXPECT_EQ(dialog.OKBtn->Caption(), "OK");
  EXPECT_EQ(dialog.CancelBtn->Caption(), "ｷｬﾝｾﾙ");
  EXPECT_EQ(dialog.DefaultButton, dialog.OKBtn);
  EXPECT_EQ(dialog.CancelButton, dialog.CancelBtn);
  EXPECT_EQ(dialog.Controls(),
            (std::vector<TWinControl*>{dialog.OKBtn, dialog.CancelBtn, dialog.PanelDir,
                                       dialog.DirectoryListBox, dialog.DriveComboBox}));
  for (char drive : dialog.DriveComboBox->Drives()) EXPECT_TRUE(drive >= 'A' && drive <= 'Z');
}

TEST_F(BrowseDialog, OpensAtAnExistingFolderAndGivesItBackInFull) {
  const std::string folder = folders.Make(temp.Path("out"));
  // A trailing backslash and a relative step still name the folder.
  SetField(temp.Path("out\\..\\out\\"));
  std::string shownAt, labelShown;
  Browse([&] {
    shownAt = list.Directory();
    labelShown = dialog.LabelDir->Caption();
    PressInDialog(VK_RETURN);  // Enter clicks OK
  });
  EXPECT_EQ(shownAt, folder);
  EXPECT_EQ(Field(), folder);
  EXPECT_EQ(dialog.DriveComboBox->Drive(), folder[0]);
  // The label shows the folder, or a shortened form of it.
  EXPECT_FALSE(labelShown.empty());
  EXPECT_TRUE(labelShown == folder || labelShown.find("...") != std::string::npos) << labelShown;
}

TEST_F(BrowseDialog, AnUnusableFieldLeavesTheDialogWhereItWasAndCancelLeavesTheField) {
  const std::string first = folders.Make(temp.Path("first"));
  const std::string file = temp.Path("picture.bmp");
  WriteBitmap24(file, 1, 1, [](int, int) { return 0u; });
  SetField(first);
  Browse([&] { dialog.OKBtn->Click(); });
  ASSERT_EQ(Field(), first);

  for (const std::string& text : {std::string(), temp.Path("missing"), file}) {
    SetField(text);
    std::string shownAt;
    Browse([&] {
      shownAt = list.Directory();
      PressInDialog(VK_ESCAPE);  // Escape clicks Cancel
    });
    EXPECT_EQ(shownAt, first) << "field: " << text;
    EXPECT_EQ(Field(), text);
  }
  // Closing the dialog is a cancel too.
  SetField("");
  Browse([&] { SendMessageW(dialog.Handle(), WM_CLOSE, 0, 0); });
  EXPECT_EQ(Field(), "");
}

// The folder marked in the list is the one chosen: Enter (or OK) on a
// folder reached with the arrow keys gives it, not the folder the dialog
// opened in.
TEST_F(BrowseDialog, EnterOnAMarkedFolderGivesThatFolder) {
  const std::string parent = folders.Make(temp.Path("parent"));
  const std::string child = folders.Make(parent + "\\子フォルダ-ü");
  SetField(parent);
  Browse([&] {
    list.SetFocus();
    PressInDialog(VK_DOWN);
    ASSERT_EQ(list.ItemPath(list.ItemIndex()), child);
    PressInDialog(VK_RETURN);
  });
  EXPECT_EQ(Field(), child);
}

// The folder list's menu makes a new folder in the one shown and opens it
// (a second one gets a number), and goes to a folder whose path was copied,
// quoted as the shell's "copy as path" gives it.
TEST_F(BrowseDialog, TheListsMenuMakesANewFolderAndGoesToACopiedPath) {
  const std::string parent = folders.Make(temp.Path("parent"));
  const std::string other = folders.Make(temp.Path("他の-ü"));
  SetField(parent);
  std::string made[2];
  Browse([&] {
    for (std::string& folder : made) {
      dialog.KNewFolder->Click();
      folder = list.Directory();
      folders.Make(folder);  // removed with the others
      list.SetDirectory(parent);
    }
    list.SetDirectory(made[0]);
    dialog.OKBtn->Click();
  });
  EXPECT_EQ(made[0], parent + "\\新しいフォルダー");
  EXPECT_EQ(made[1], parent + "\\新しいフォルダー (2)");
  EXPECT_EQ(Field(), made[0]);

  Browse([&] {
    HWND owner = dialog.Handle();
    const std::wstring text = L"\"" + Utf8ToWide(other) + L"\"\r\n";
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::copy(text.c_str(), text.c_str() + text.size() + 1,
              static_cast<wchar_t*>(GlobalLock(block)));
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    dialog.KPastePath->Click();
    dialog.OKBtn->Click();
  });
  EXPECT_EQ(Field(), other);
}

TEST_F(BrowseDialog, KeepsTheFolderChosenBetweenUses) {
  const std::string parent = folders.Make(temp.Path("parent"));
  const std::string child = folders.Make(parent + "\\child");
  SetField(parent);
  Browse([&] {
    const int item = ItemOf(list, child);
    ASSERT_GE(item, 0);
    DoubleClickItem(list, item);
    EXPECT_EQ(list.Directory(), child);
    EXPECT_EQ(ItemOf(list, parent), list.ItemIndex() - 1) << "the parent is listed above it";
    dialog.OKBtn->Click();
  });
  EXPECT_EQ(Field(), child);

  SetField("");
  std::string shownAt;
  Browse([&] {
    shownAt = list.Directory();
    dialog.CancelBtn->Click();
  });
  EXPECT_EQ(shownAt, child);
}

TEST_F(BrowseDialog, ALongPathIsShortenedInTheLabelOnly) {
  std::string path = folders.Make(temp.Path("a-rather-long-folder-name-for-the-label"));
  path = folders.Make(path + "\\another-long-folder-name-inside-it");
  path = folders.Make(path + "\\last");
  SetField(path);
  std::string label;
  int labelWidth = 0;
  Browse([&] {
    label = dialog.LabelDir->Caption();
    HDC dc = GetDC(dialog.LabelDir->Handle());
    HGDIOBJ old =
        SelectObject(dc, HGDIOBJ(SendMessageW(dialog.LabelDir->Handle(), WM_GETFONT, 0, 0)));
    const std::wstring wide = Utf8ToWide(label);
    SIZE size;
    GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &size);
    labelWidth = size.cx;
    SelectObject(dc, old);
    ReleaseDC(dialog.LabelDir->Handle(), dc);
    dialog.OKBtn->Click();
  });
  EXPECT_NE(label.find("..."), std::string::npos) << label;
  EXPECT_LE(labelWidth, 137);
  EXPECT_EQ(label.substr(label.size() - 5), "\\last") << "the end of the path is kept";
  EXPECT_EQ(Field(), path);
}

TEST_F(BrowseDialog, ADriveRootComesBackWithItsBackslash) {
  const std::vector<char>& drives = dialog.DriveComboBox->Drives();
  ASSERT_FALSE(drives.empty());
  // Another drive than the one shown; Wine has C: and Z:.
  const std::string start = folders.Make(temp.Path("start"));
  const char other = start[0] == drives.back() ? drives.front() : drives.back();
  ASSERT_NE(other, start[0]) << "needs two drives";
  SetField(start);
  std::string afterDrive;
  Browse([&] {
    dialog.DriveComboBox->SetFocus();
    PressKey(dialog.DriveComboBox->Handle(), UINT(other));  // picks the drive by its letter
    afterDrive = list.Directory();
    DoubleClickItem(list, 0);  // the drive's root
    dialog.OKBtn->Click();
  });
  ASSERT_FALSE(afterDrive.empty());
  EXPECT_EQ(afterDrive[0], other);
  EXPECT_EQ(Field(), std::string(1, other) + ":\\");

  // Set from the field, the drive chooser follows the list.
  SetField(start);
  Browse([&] {
    EXPECT_EQ(dialog.DriveComboBox->Drive(), start[0]);
    dialog.CancelBtn->Click();
  });
}

TEST_F(BrowseDialog, FoldersOfAnyLettersAreListedOpenedAndGivenBackWhole) {
  // Japanese letters, a blank and letters of no ANSI code page.
  const std::string parent = folders.Make(temp.Path("出力 フォルダ-ü"));
  const std::string child = folders.Make(parent + "\\子-한");
  SetField(parent);
  std::string shownAt, label, childItem;
  Browse([&] {
    shownAt = list.Directory();
    const int item = ItemOf(list, child);
    ASSERT_GE(item, 0);
    wchar_t text[MAX_PATH] = L"";
    SendMessageW(list.Handle(), LB_GETTEXT, WPARAM(item), LPARAM(text));
    childItem = WideToUtf8(text);
    DoubleClickItem(list, item);
    label = dialog.LabelDir->Caption();
    dialog.OKBtn->Click();
  });
  EXPECT_EQ(shownAt, parent);
  EXPECT_NE(childItem.find("子-한"), std::string::npos) << childItem;
  EXPECT_NE(label.find("子-한"), std::string::npos) << label;
  EXPECT_EQ(Field(), child);
}
