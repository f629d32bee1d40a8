// The main window's settings: help and the loader switches.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "dialog_answerer.h"
#include "main_window_fixture.h"
#include "talpavcl/support/helpfile.h"
#include "window_testing.h"

namespace {
using Settings = MainWindowFixture;
}  // namespace

TEST_F(Settings, HelpWithoutItsPageSaysWhereItLooked) {
  // The tests have no help file, no WinHelp file and no page beside them.
  const std::string page = HelpPageFor(ModuleFileName());
  ASSERT_EQ(GetFileAttributesA(page.c_str()), INVALID_FILE_ATTRIBUTES) << page;
  DialogAnswerer answers;
  form->ButtonHelp->Click();
  ASSERT_EQ(answers.Boxes().size(), 1u);
  EXPECT_EQ(answers.Boxes()[0].icon, DialogAnswerer::Icon::Stop);
  EXPECT_NE(answers.Boxes()[0].text.find(page), std::string::npos) << answers.Boxes()[0].text;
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
// looks like a plug-in.
class LoaderSettings : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    CreateDirectoryA(plugins.c_str(), nullptr);
    CreateDirectoryA(fakes.c_str(), nullptr);
    CopyFileA(KIVOTRA_TEST_PLUGIN, (plugins + "\\netpbm.spi").c_str(), FALSE);
    std::ofstream(fakes + "\\fake.spi") << "not a library";
    CopyFileA(KIVOTRA_GV_STANDIN, gv.c_str(), FALSE);
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    DeleteFileA((plugins + "\\netpbm.spi").c_str());
    DeleteFileA((fakes + "\\fake.spi").c_str());
    RemoveDirectoryA(plugins.c_str());
    RemoveDirectoryA(fakes.c_str());
  }
  TempFolder temp;
  const std::string plugins = temp.Path("plugins"), fakes = temp.Path("fakes"),
                    gv = temp.Path("gv.exe");
};

std::wstring Wide(const std::string& ansi) { return std::wstring(ansi.begin(), ansi.end()); }

}  // namespace

TEST_F(LoaderSettings, ChoosingAPluginLoadsItsFolderAndTheBoxFollows) {
  form->CheckSusie->SetChecked(false);
  ASSERT_FALSE(form->Image->SusieEnable());
  {
    DialogAnswerer answers({DialogAnswerer::ChooseFiles(Wide(fakes + "\\fake.spi"))});
    form->ButtonSusie->Click();
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].caption, "Susie PlagInのある場所");
  }
  EXPECT_EQ(form->OpenDialog->Filter, "プラグイン(*.spi)|*.SPI|全てのファイル(*.*)|*.*");
  EXPECT_EQ(form->Image->GetPluginFolder(), fakes);
  EXPECT_FALSE(form->CheckSusie->Checked()) << "no plug-in could be loaded";

  {
    DialogAnswerer answers({DialogAnswerer::ChooseFiles(Wide(plugins + "\\netpbm.spi"))});
    form->ButtonSusie->Click();
  }
  // The dialog was preset in the folder known before.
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
    DialogAnswerer answers({DialogAnswerer::ChooseFiles(Wide(gv))});
    form->ButtonGV->Click();
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].caption, "GVのある場所");
  }
  EXPECT_EQ(form->OpenDialog->Filter, "プログラム(*.exe)|*.EXE|全てのファイル(*.*)|*.*");
  EXPECT_FALSE(form->OpenDialog->Options & ofAllowMultiSelect);
  EXPECT_EQ(form->Image->GetGVPath(), gv);
  EXPECT_TRUE(form->CheckGV->Checked());
  EXPECT_TRUE(form->Image->GVEnable());

  // The next GV dialog starts at the program; Add still takes several files.
  {
    DialogAnswerer answers({DialogAnswerer::Press(IDCANCEL)});
    form->ButtonGV->Click();
  }
  EXPECT_EQ(form->OpenDialog->FileName, gv);
  {
    DialogAnswerer answers({DialogAnswerer::Press(IDCANCEL)});
    form->KAddClick();
  }
  EXPECT_TRUE(form->OpenDialog->Options & ofAllowMultiSelect);
  EXPECT_NE(form->OpenDialog->Filter.find("|JPEG|"), std::string::npos)
      << "GV's formats are offered";

  // Unchecked by the user, GV is off for the filter too.
  form->CheckGV->SetChecked(false);
  EXPECT_EQ(form->Image->GetFilter().find("|JPEG|"), std::string::npos);
}
