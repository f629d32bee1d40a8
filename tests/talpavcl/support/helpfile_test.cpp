#include <gtest/gtest.h>

#include <fstream>

#include "platform/application.h"
#include "talpavcl/support/helpfile.h"

TEST(HelpFile, TakesTheLastDotOfTheWholePath) {
  struct Case {
    const char* module;
    const char* help;
  };
  const Case cases[] = {
      {"C:\\KIVOTRA\\KIVOTRA.EXE", "C:\\KIVOTRA\\KIVOTRA.HLP"},
      {"C:\\TOOLS\\KIVOTRA", "C:\\TOOLS\\KIVOTRA.HLP"},  // no dot at all
      {"C:\\APP.V2\\KIVOTRA", "C:\\APP.HLP"},            // dot only in a folder
      {"D:\\A.B\\C.D\\PROG", "D:\\A.B\\C.HLP"},          // the last of several
      {"C:\\X\\PROG.OLD.EXE", "C:\\X\\PROG.OLD.HLP"},
      {"PROG.", "PROG.HLP"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HelpFileFor(c.module), c.help) << c.module;
  }
}

TEST(HelpFile, ThePageIsBesideTheProgramWhateverItsFoldersAreCalled) {
  // "/" separates folders on every system.
  struct Case {
    const char* module;
    const char* page;
  };
  const Case cases[] = {
      {"/opt/kivotra/kivotra.exe", "/opt/kivotra/kivotra.html"},
      {"/opt/app.v2/kivotra", "/opt/app.v2/kivotra.html"},
      {"/opt/x/prog.old.exe", "/opt/x/prog.old.html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HelpPageFor(c.module), c.page) << c.module;
  }
}

TEST(HelpFile, SetupUsesTheRunningProgramUnlessNamed) {
  SetupHelpFile("OTHER.HLP");
  EXPECT_EQ(Application->HelpFile, "OTHER.HLP");

  const std::string module = ModuleFileName();
  ASSERT_TRUE(std::ifstream(module, std::ios::binary).good()) << module;
  SetupHelpFile("");
  EXPECT_EQ(Application->HelpFile, HelpFileFor(module));
  EXPECT_NE(Application->HelpFile, module);
}
