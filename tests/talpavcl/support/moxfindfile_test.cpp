#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "talpavcl/support/moxfindfile.h"

namespace fs = std::filesystem;

namespace {

// Japanese letters and letters of no single ANSI code page.
constexpr char kUnfit[] = "プラグイン-ü-한.SPI";

class FindFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FFolder = fs::temp_directory_path() / ("findfile-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(FFolder);
    fs::create_directories(FFolder / "SUB.SPI");
    for (const char* name : {"A.SPI", "b.spi", "c.txt"}) std::ofstream(FFolder / name) << "x";
    std::ofstream(FFolder / fs::u8path(kUnfit)) << "x";
  }
  void TearDown() override { fs::remove_all(FFolder); }

  // UTF-8, as every name in the program is.
  std::string Pattern(const char* mask) const { return (FFolder / fs::u8path(mask)).u8string(); }

  static std::vector<std::string> All(moxFindFile& finder) {
    std::vector<std::string> names;
    while (finder.FindNext()) names.push_back(finder.FileName());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path FFolder;
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(FindFileTest, HandsOutEveryMatchingEntryFoldersIncluded) {
  moxFindFile finder(Pattern("*.SPI"));
  EXPECT_TRUE(finder.IsOpen());
  EXPECT_EQ(All(finder), (Names{"A.SPI", "SUB.SPI", "b.spi", kUnfit}));
  EXPECT_FALSE(finder.FindNext());  // and stays done
  EXPECT_FALSE(finder.FindNext());
}

TEST_F(FindFileTest, MaskLeavesOutEntriesWithThoseAttributes) {
  moxFindFile finder(Pattern("*.SPI"));
  finder.Mask = FILE_ATTRIBUTE_DIRECTORY;
  EXPECT_EQ(All(finder), (Names{"A.SPI", "b.spi", kUnfit}));

  // The first entry found by opening is held back the same way.
  moxFindFile folderOnly(Pattern("SUB.SPI"));
  folderOnly.Mask = FILE_ATTRIBUTE_DIRECTORY;
  EXPECT_FALSE(folderOnly.FindNext());
}

TEST_F(FindFileTest, DotEntriesAreHandedOutLikeAnyOther) {
  moxFindFile finder(Pattern("*"));
  EXPECT_EQ(All(finder), (Names{".", "..", "A.SPI", "SUB.SPI", "b.spi", "c.txt", kUnfit}));
}

TEST_F(FindFileTest, ReopeningStartsTheNewSearch) {
  moxFindFile finder(Pattern("*.SPI"));
  ASSERT_TRUE(finder.FindNext());
  EXPECT_TRUE(finder.Open(Pattern("*.txt").c_str()));
  EXPECT_EQ(finder.Pattern, Pattern("*.txt"));
  EXPECT_EQ(All(finder), (Names{"c.txt"}));
}

TEST_F(FindFileTest, NothingToFindAnswersFalseAtOnce) {
  const std::string none[] = {Pattern("*.GIF"), Pattern("missing\\*.SPI"), ""};
  for (const std::string& pattern : none) {
    moxFindFile finder(pattern);
    EXPECT_FALSE(finder.IsOpen()) << pattern;
    EXPECT_FALSE(finder.FindNext()) << pattern;
  }
  moxFindFile unopened(static_cast<const char*>(nullptr));
  EXPECT_FALSE(unopened.IsOpen());
  EXPECT_FALSE(unopened.FindNext());
  EXPECT_FALSE(unopened.Open(nullptr));
}
