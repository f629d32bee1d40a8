// File names inside the program are UTF-8; on Windows they reach the
// system through its wide calls, and outside interfaces that take only
// ANSI names get a name that fits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/filename.h"
#include "platform/pathname.h"
#include "platform/safefilewriter.h"
#include "platform/streams.h"

#ifdef _WIN32
#include <windows.h>
#endif

TEST(FileNameStart, IsPastTheLastSeparatorWhateverTheCharactersBeforeIt) {
  struct Case {
    const char* name;
    std::size_t start;
  };
#ifdef _WIN32
  // 像 ends in 0x8F, a lead byte of code page 932: the "\" after it counts.
  const Case cases[] = {{"C:\\画像\\a.bmp", 10}, {"a.bmp", 0}, {"A:b.gif", 2}, {"D:/x/Ü.png", 5}};
#else
  const Case cases[] = {{"/画像/a.bmp", 8}, {"a.bmp", 0}, {"12:30\\a.png", 0}};
#endif
  for (const Case& c : cases) EXPECT_EQ(FileNameStart(c.name), c.start) << c.name;
}

TEST(JoinPath, PutsOneSeparatorBetweenFolderAndName) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  };
#ifdef _WIN32
  const Case cases[] = {
      {"C:\\PLUG", "*.SPI", "C:\\PLUG\\*.SPI"},
      {"C:\\PLUG\\", "\\A.SPI", "C:\\PLUG\\A.SPI"},
      {"C:", "A.SPI", "C:A.SPI"},
      {"C:\\PLUG", "\\A.SPI", "C:\\PLUG\\A.SPI"},
      {"C:\\", "A.SPI", "C:\\A.SPI"},
      {"", "\\A.SPI", "\\A.SPI"},
      {"D:/x/", "a", "D:/x/a"},
      {"C:\\表", "A.SPI", "C:\\表\\A.SPI"},
  };
#else
  const Case cases[] = {{"/plug", "*.spi", "/plug/*.spi"},
                        {"/plug/", "/a.spi", "/plug/a.spi"},
                        {"", "a.spi", "a.spi"},
                        {"12:30", "a", "12:30/a"}};
#endif
  for (const Case& c : cases)
    EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
  // Nothing is cut, however long the two are.
  const std::string folder(5000, 'f');
  EXPECT_EQ(JoinPath(folder, std::string(5000, 'n')).size(), 10001u);
}

#ifdef _WIN32
namespace {

// A folder of its own under a name no ANSI code page holds all of.
class UnicodeFolder : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    FFolder = std::wstring(base) + L"kivotra-Ünï-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(FFolder.c_str(), nullptr));
  }
  void TearDown() override {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((FFolder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do DeleteFileW((FFolder + L"\\" + found.cFileName).c_str());
      while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(FFolder.c_str());
  }
  std::string Path(const std::wstring& name) const {
    return FileNameFromWide(FFolder + L"\\" + name);
  }
  bool Exists(const std::wstring& name) const {
    return GetFileAttributesW((FFolder + L"\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  std::wstring FFolder;
};

}  // namespace

TEST_F(UnicodeFolder, FilesOfAnyNameAreWrittenReadAndReplaced) {
  const std::string name = Path(L"写真Ü.bmp");
  for (const char* text : {"first", "second"}) {
    TSafeFileWriter writer(name);
    ASSERT_TRUE(writer.IsOpen());
    ASSERT_TRUE(writer.Write(text, std::strlen(text)));
    ASSERT_TRUE(writer.Commit());
  }
  EXPECT_TRUE(Exists(L"写真Ü.bmp"));
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(name, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "second");
  TFileStream stream(name, fmOpenRead);
  EXPECT_EQ(stream.Size(), 6);
}

TEST_F(UnicodeFolder, AnAnsiNameIsTheLongOneWhereItFitsElseTheShortOne) {
  ASSERT_EQ(GetACP(), 932u) << "run the tests through tools/wine-env.sh";
  for (const wchar_t* file : {L"a.bmp", L"Ünï.bmp"}) {
    TSafeFileWriter writer(Path(file));
    ASSERT_TRUE(writer.Write("x", 1) && writer.Commit());
  }

  // The folder's own name does not fit either: all of it comes short.
  const std::string shortForm = AnsiFileName(Path(L"a.bmp"));
  ASSERT_FALSE(shortForm.empty());
  EXPECT_EQ(shortForm.find("Ü"), std::string::npos);
  EXPECT_NE(GetFileAttributesA(shortForm.c_str()), INVALID_FILE_ATTRIBUTES);
  const std::string unfit = AnsiFileName(Path(L"Ünï.bmp"));
  ASSERT_FALSE(unfit.empty());
  EXPECT_NE(GetFileAttributesA(unfit.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(unfit, shortForm);

  // A name that fits is kept as it is, in code page 932.
  EXPECT_EQ(AnsiFileName("C:\\画像\\a.bmp"), "C:\\\x89\xe6\x91\x9c\\a.bmp");
  // No best-fit stand-in ("U" for "Ü"), and no name at all for a file that is not there.
  EXPECT_EQ(AnsiFileName(Path(L"missingÜ.bmp")), "");
}

TEST_F(UnicodeFolder, AnAnsiNameTooLongForTheAnsiCallsIsTheShortOne) {
  // Folders of 50 letters, deeper than MAX_PATH.
  std::wstring deep = FFolder;
  std::vector<std::wstring> made;
  while (deep.size() < 400) {
    deep += L"\\" + std::wstring(50, L'd');
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
    made.push_back(deep);
  }
  const std::string name = FileNameFromWide(deep + L"\\a.bmp");
  {
    TSafeFileWriter writer(name);
    ASSERT_TRUE(writer.Write("x", 1) && writer.Commit());
  }
  const std::string ansi = AnsiFileName(name);
  EXPECT_FALSE(ansi.empty());
  EXPECT_LT(ansi.size(), std::size_t(MAX_PATH));
  EXPECT_NE(GetFileAttributesA(ansi.c_str()), INVALID_FILE_ATTRIBUTES) << ansi;
  DeleteFileW((deep + L"\\a.bmp").c_str());
  for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryW(it->c_str());
}
TEST(FileNameFromInput, TakesUtf8AndFallsBackToTheAnsiCodePage) {
  ASSERT_EQ(GetACP(), 932u) << "run the tests through tools/wine-env.sh";
  EXPECT_EQ(FileNameFromInput("C:\\café-ü-한.bmp"), "C:\\café-ü-한.bmp");
  EXPECT_EQ(FileNameFromInput("C:\\\x89\xe6\x91\x9c.gif"), "C:\\画像.gif");  // code page 932
  EXPECT_EQ(FileNameFromInput(""), "");
}
#endif
