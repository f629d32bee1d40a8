// The main window's settings: help and the loader switches.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "dialog_answerer.h"
#include "main_window_fixture.h"
#include "platform/filename.h"
#include "talpavcl/support/helpfile.h"
#include "window_testing.h"

namespace {
using Settings = MainWindowFixture;
}  // namespace

TEST_F(Settings, HelpWithoutItsPageSaysWhereItLooked) {
  // The tests have no help file, no WinHelp file and no page beside them.
  const std::string page = HelpPageFor(ModuleFileName());
  ASSERT_EQ(GetFileAttributesW(WideFileName(page).c_str()), INVALID_FILE_ATTRIBUTES) << page;
  DialogAnswerer answers;
  form->ButtonHelp->Click();
  ASSERT_EQ(answers.Boxes().size(), 1u);
  EXPECT_EQ(answers.Boxes()[0].icon, DialogAnswerer::Icon::Stop);
  EXPECT_NE(answers.Boxes()[0].text.find(page), std::string::npos) << answers.Boxes()[0].text;

  // F1 asks for the same help wherever the focus is.
  for (TWinControl* control :
       {static_cast<TWinControl*>(form->ListViewClip), static_cast<TWinControl*>(form->EditTop),
        static_cast<TWinControl*>(form->ButtonRun)}) {
    DialogAnswerer f1;
    control->SetFocus();
    PressKey(control->Handle(), VK_F1);
    ASSERT_EQ(f1.Boxes().size(), 1u);
    EXPECT_NE(f1.Boxes()[0].text.find(page), std::string::npos) << f1.Boxes()[0].text;
  }
}

TEST(HelpPage, IsBesideTheProgramInJapanese) {
  char exe[MAX_PATH];
  GetFullPathNameA(KIVOTRA_EXE, MAX_PATH, exe, nullptr);
  std::ifstream page(HelpPageFor(exe), std::ios::binary);
  ASSERT_TRUE(page.good()) << HelpPageFor(exe);
  const std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<html lang=\"ja\">"), std::string::npos);
  EXPECT_NE(text.find("<meta charset=\"utf-8\">"), std::string::npos);
  // Each button of the window and each option of the console program is explained.
  for (const char* name : {"参照...", "GV...", "SusiePlugin...", "実行", "キャンセル", "--plugins",
                           "--no-gv", "-m SIZE"})
    EXPECT_NE(text.find(name), std::string::npos) << name;
}

namespace {

// A folder with a copy of the test plug-in, and one with a file that only
// looks like a plug-in; their names hold Japanese letters, a blank and
// letters of no ANSI code page. The second path is the longer, so a dialog
// preset with it answers with a shorter name.
class LoaderSettings : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    for (const std::string& folder : {plugins, fakes})
      CreateDirectoryW(Utf8ToWide(folder).c_str(), nullptr);
    CopyFileW(Utf8ToWide(KIVOTRA_TEST_PLUGIN).c_str(), Utf8ToWide(plugin).c_str(), FALSE);
    std::FILE* fake = _wfopen(Utf8ToWide(fakes + "\\fake.spi").c_str(), L"wb");
    std::fputs("not a library", fake);
    std::fclose(fake);
    for (const std::string& program : {gv, shortGv})
      CopyFileW(Utf8ToWide(KIVOTRA_GV_STANDIN).c_str(), Utf8ToWide(program).c_str(), FALSE);
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    for (const std::string& file : {plugin, fakes + "\\fake.spi", gv, shortGv})
      DeleteFileW(Utf8ToWide(file).c_str());
    for (const std::string& folder : {plugins, fakes}) RemoveDirectoryW(Utf8ToWide(folder).c_str());
  }
  TempFolder temp;
  const std::string plugins = temp.Path("プラグイン フォルダ-ü-한"),
                    plugin = plugins + "\\netpbm.spi",
                    fakes = temp.Path("偽物のプラグインが入っているとても長い名前のフォルダ-ü"),
                    gv = temp.Path("ビューアーのとても長い名前-ü-한.exe"),
                    shortGv = temp.Path("g.exe");
};

}  // namespace

TEST_F(LoaderSettings, ChoosingAPluginLoadsItsFolderAndTheBoxFollows) {
  form->CheckSusie->SetChecked(false);
  ASSERT_FALSE(form->Image->SusieEnable());
  {
    DialogAnswerer answers({DialogAnswerer::ChooseFiles(Utf8ToWide(fakes + "\\fake.spi"))});
    form->ButtonSusie->Click();
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].caption, "Susie PlagInのある場所");
  }
  EXPECT_EQ(form->OpenDialog->Filter, "プラグイン(*.spi)|*.SPI|全てのファイル(*.*)|*.*");
  EXPECT_EQ(form->Image->GetPluginFolder(), fakes);
  EXPECT_FALSE(form->CheckSusie->Checked()) << "no plug-in could be loaded";

  {
    DialogAnswerer answers({DialogAnswerer::ChooseFiles(Utf8ToWide(plugin))});
    form->ButtonSusie->Click();
  }
  // The dialog was preset with the longer name of the folder known before;
  // its answer is the one name chosen.
  EXPECT_EQ(form->Image->GetPluginFolder(), plugins);
  EXPECT_TRUE(form->CheckSusie->Checked());
  EXPECT_TRUE(form->Image->SusieEnable());
  EXPECT_NE(form->Image->GetFilter().find("*.pgm;*.ppm"), std::string::npos);

  // Cancelled, nothing changes; the name shown was the folder's pattern.
  {
    DialogAnswerer answers({DialogAnswerer::Press(IDCANCEL)});
    form->ButtonSusie->Click();
  }
  EXPECT_EQ(form->OpenDialog->FileName, plugins + "\\*.spi");
  EXPECT_TRUE(form->CheckSusie->Checked());
}

TEST_F(LoaderSettings, ChoosingGVsProgramSwitchesItBackOn) {
  form->CheckGV->SetChecked(false);
  ASSERT_FALSE(form->Image->GVEnable());
  {
    DialogAnswerer answers({DialogAnswerer::ChooseFiles(Utf8ToWide(gv))});
    form->ButtonGV->Click();
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].caption, "GVのある場所");
  }
  EXPECT_EQ(form->OpenDialog->Filter, "プログラム(*.exe)|*.EXE|全てのファイル(*.*)|*.*");
  EXPECT_FALSE(form->OpenDialog->Options & ofAllowMultiSelect);
  EXPECT_EQ(form->Image->GetGVPath(), gv);
  EXPECT_TRUE(form->CheckGV->Checked());
  EXPECT_TRUE(form->Image->GVEnable());

  // The next GV dialog starts at the program; a shorter name chosen there
  // is taken as it is. Add still takes several files.
  {
    DialogAnswerer answers({DialogAnswerer::Press(IDCANCEL)});
    form->ButtonGV->Click();
  }
  EXPECT_EQ(form->OpenDialog->FileName, gv);
  {
    DialogAnswerer answers({DialogAnswerer::ChooseFiles(Utf8ToWide(shortGv))});
    form->ButtonGV->Click();
  }
  EXPECT_EQ(form->Image->GetGVPath(), shortGv);
  EXPECT_TRUE(form->Image->GVEnable());
  {
    DialogAnswerer answers({DialogAnswerer::Press(IDCANCEL)});
    form->KAddClick();
  }
  EXPECT_TRUE(form->OpenDialog->Options & ofAllowMultiSelect);
  EXPECT_NE(form->OpenDialog->Filter.find("|JPEG|"), std::string::npos)
      << "GV's formats are offered";

  // What cannot be GV is refused with its name, and GV stays as it was: a
  // console program, a file that is no program, this program itself.
  const std::string notAProgram = temp.Path("not a program.exe");
  std::ofstream(notAProgram, std::ios::binary) << "MZ but nothing more";
  for (const std::string& program :
       {FullFileName(KIVOTRA_BATCH_EXE), notAProgram, ModuleFileName()}) {
    SCOPED_TRACE(program);
    DialogAnswerer answers({DialogAnswerer::ChooseFiles(Utf8ToWide(program))});
    form->ButtonGV->Click();
    ASSERT_EQ(answers.Boxes().size(), 2u);
    EXPECT_EQ(answers.Boxes()[1].icon, DialogAnswerer::Icon::Stop);
    EXPECT_NE(answers.Boxes()[1].text.find(program), std::string::npos) << answers.Boxes()[1].text;
    EXPECT_EQ(form->Image->GetGVPath(), shortGv);
  }

  // Unchecked by the user, GV is off for the filter too.
  form->CheckGV->SetChecked(false);
  EXPECT_EQ(form->Image->GetFilter().find("|JPEG|"), std::string::npos);
}
