/*
 * Checks the number reader and the path helpers with tables of inputs and expected results. Path
 * rows are written once in Windows form: Native turns inputs and expectations into the platform's
 * separators, and Applies drops rows that need drive colons. The double-byte test runs only where
 * AnsiCodePageIs932 says so.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "talpavcl/support/textpath.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Rows are written with Windows separators; elsewhere "\" becomes "/" and
// rows that rely on drive colons are left out.
struct PathCase {
  const char* a;
  const char* b;
  const char* expected;
  // Set where the result depends on the colon acting as a separator or on its place in the path.
  bool drive = false;
};

std::string Native(std::string path) {
#ifndef _WIN32
  std::replace(path.begin(), path.end(), '\\', '/');
#endif
  return path;
}

bool Applies([[maybe_unused]] const PathCase& c) {
#ifdef _WIN32
  return true;
#else
  return !c.drive;
#endif
}

bool AnsiCodePageIs932() {
#ifdef _WIN32
  return GetACP() == 932;
#else
  return false;
#endif
}

}  // namespace

// Blanks are skipped before and after a sign, and a sign without digits is still consumed: "- x"
// gives 0 and stops at offset 2, while "x12" stays at 0. The lowest int is written as a
// subtraction because 2147483648 itself does not fit an int.
TEST(ReadDecimal, ReadsSignsBlanksAndStopsAtTheFirstNonDigit) {
  struct Case {
    const char* text;
    int value;
    int stop;  // offset the position is left at
  } cases[] = {
      {" -12,", -12, 4},
      {"+ 7", 7, 3},
      {"- x", 0, 2},
      {"x12", 0, 0},
      {"\t42", 42, 3},
      {"9\x80", 9, 1},
      {"  \t 0012 34", 12, 8},
      {"", 0, 0},
      {"-", 0, 1},
      {"2147483647", 2147483647, 10},
      {"-2147483648", -2147483647 - 1, 11},
      {"4294967297", 1, 10},  // wraps in 32 bits
  };
  for (const Case& c : cases) {
    const char* p = c.text;
    EXPECT_EQ(ReadDecimal(p), c.value) << '"' << c.text << '"';
    EXPECT_EQ(p - c.text, c.stop) << '"' << c.text << '"';
  }
}

TEST(ReadDecimal, ReadsSuccessiveNumbersOfAReply) {
  const char* p = "10, -20 ,\t30";
  EXPECT_EQ(ReadDecimal(p), 10);
  ASSERT_EQ(*p++, ',');
  EXPECT_EQ(ReadDecimal(p), -20);
  // ReadDecimal stops right behind the last digit, so the blank before this comma has to be
  // skipped separately.
  p = SkipBlanks(p);
  ASSERT_EQ(*p++, ',');
  EXPECT_EQ(ReadDecimal(p), 30);
  EXPECT_EQ(*p, 0);
}

TEST(FileNamePart, StartsAfterTheLastSeparator) {
  const PathCase cases[] = {
      {"C:\\PLUG\\A.SPI", nullptr, "A.SPI"},
      {"C:A.SPI", nullptr, "A.SPI", true},
      {"A.SPI", nullptr, "A.SPI"},
      {"C:\\PLUG\\", nullptr, ""},
      {"", nullptr, ""},
      {"\\\\server\\share\\x.y", nullptr, "x.y"},
      {"D:\\a:b\\c", nullptr, "c", true},  // a separator counts before a colon
  };
  for (const PathCase& c : cases) {
    if (!Applies(c)) continue;
    // The result points into this string, so it must live until both checks are done.
    const std::string path = Native(c.a);
    const char* part = FileNamePart(path.c_str());
    EXPECT_EQ(std::string(part), Native(c.expected)) << c.a;
    EXPECT_EQ(part, path.c_str() + FileNameOffset(path)) << c.a;  // points into the text
  }
#ifdef _WIN32
  EXPECT_STREQ(FileNamePart("D:/X/PHOTO.JPEG"), "PHOTO.JPEG");
#else
  // Away from Windows only "/" separates; colon and backslash are ordinary characters of a name.
  EXPECT_STREQ(FileNamePart("shots/12:30\\x.png"), "12:30\\x.png");
#endif
}

TEST(JoinPath, PutsOneSeparatorBetweenFolderAndName) {
  // Separators at the end of the folder and the start of the name merge into one. A bare "C:" gets
  // none, since "C:\A.SPI" would be a different place, and an empty folder leaves the name
  // untouched.
  const PathCase cases[] = {
      {"C:\\PLUG", "*.SPI", "C:\\PLUG\\*.SPI"},
      {"C:\\PLUG\\", "\\A.SPI", "C:\\PLUG\\A.SPI"},
      {"C:", "A.SPI", "C:A.SPI", true},
      {"C:\\PLUG", "\\A.SPI", "C:\\PLUG\\A.SPI"},
      {"C:\\", "A.SPI", "C:\\A.SPI"},
      {"", "A.SPI", "A.SPI"},
      {"", "\\A.SPI", "\\A.SPI"},
  };
  for (const PathCase& c : cases) {
    if (!Applies(c)) continue;
    char buffer[260];
    std::strcpy(buffer, Native(c.a).c_str());
    const std::string name = Native(c.b);
    JoinPath(buffer, name.c_str());
    EXPECT_EQ(std::string(buffer), Native(c.expected)) << c.a << " + " << c.b;
  }
}

TEST(JoinPath, AnswersWhereTheNameStartsInTheBuffer) {
  char buffer[260];
  std::strcpy(buffer, Native("C:\\PLUG\\").c_str());
  const char* start = JoinPath(buffer, Native("\\A.SPI").c_str());
  // "C:\PLUG\" has 8 characters and the name's own separator is dropped, so the name starts at 8.
  EXPECT_EQ(start, buffer + 8);
  std::strcpy(buffer, Native("C:\\PLUG").c_str());
  // Here the folder has 7 characters and the added separator makes 8.
  EXPECT_EQ(JoinPath(buffer, "A.SPI"), buffer + 8);
  buffer[0] = 0;
  EXPECT_EQ(JoinPath(buffer, "A.SPI"), buffer);
}

TEST(PathHelpers, StepOverDoubleByteCharactersWhoseSecondByteIsABackslash) {
  if (!AnsiCodePageIs932()) GTEST_SKIP() << "needs the ANSI code page 932 (a Japanese system)";
  // 表 is 0x95 0x5C.
  EXPECT_STREQ(FileNamePart("C:\\\x95\x5C"), "\x95\x5C");
  EXPECT_STREQ(FileNamePart("C:\\\x95\x5C\\A.SPI"), "A.SPI");
  // The folder ends in byte 0x5C, but that is half of a character. Taken for a separator, it would
  // make JoinPath add none and fuse folder and name.
  char buffer[260] = "C:\\\x95\x5C";
  EXPECT_STREQ(JoinPath(buffer, "A.SPI"), "A.SPI");
  EXPECT_STREQ(buffer, "C:\\\x95\x5C\\A.SPI");
  // This folder does end in a real separator, so none is added.
  char folder[260] = "C:\\\x95\x5C\\";
  JoinPath(folder, "\\A.SPI");
  EXPECT_STREQ(folder, "C:\\\x95\x5C\\A.SPI");
}
