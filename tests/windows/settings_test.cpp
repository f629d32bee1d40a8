// The main window's settings: help and the loader switches.
#include <gtest/gtest.h>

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
