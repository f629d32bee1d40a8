/*
 * Checks the text form of a name list, one name per line, and the filter test that picks out
 * picture files. JoinLines puts CR LF after each name, and SplitLines must turn that text back
 * into the same list. The filter cases all run against one fixed filter string.
 */
#include "cliplisttext.h"
#include "picturefilter.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(ClipListText, SplitsAtEveryKindOfBreak) {
  struct Case {
    const char* text;
    Lines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n\rb", {"a", "", "b"}},      // LF then CR: two breaks
      {"a\r\n\r\nb", {"a", "", "b"}},  // the empty line between is a name
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {" a \t\r\n", {" a \t"}},  // not trimmed
      {"a\r", {"a"}},            // CR alone at the end is one break
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << '"' << c.text << '"';
}

TEST(ClipListText, JoinedNamesSplitBackIntoThemselves) {
  // The last name's second byte, 0x5C, equals a backslash; both calls must pass it through as
  // plain data.
  const Lines names = {"C:\\A.BMP", "C:\\B.GIF", "\x83\x5c.bmp"};  // a double-byte name
  const std::string text = JoinLines(names);
  EXPECT_EQ(text, "C:\\A.BMP\r\nC:\\B.GIF\r\n\x83\x5c.bmp\r\n");
  EXPECT_EQ(SplitLines(text), names);
  EXPECT_EQ(JoinLines({}), "");
}

}  // namespace

TEST(PictureFilter, TakesTheExtensionsItNamesButNotEveryFile) {
  // The *.* entry is in the filter on purpose: if it counted as a pattern, notes.txt would match.
  const std::string filter =
      "すべてのﾌｧｲﾙ(*.*)|*.*|ﾋﾞｯﾄﾏｯﾌﾟ|*.BMP;*.RLE;*.DIB|GIF|*.GIF|Susie(*.jpg)|*.jpg;*.jpeg";
  struct Case {
    const char* name;
    bool picture;
  };
  const Case cases[] = {
      {"a.bmp", true},         {"C:\\x\\B.DIB", true}, {"写真.JPEG", true},  {"x.gif", true},
      {"notes.txt", false},    {"bmp", false},         {"a.bmp.txt", false}, {"Thumbs.db", false},
      {"desc.jpg.bak", false}, {"ﾋﾞｯﾄﾏｯﾌﾟ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesPictureFilter(filter, c.name), c.picture) << c.name;
  // With *.* as the only pattern no extension is named, so even a.bmp is refused.
  EXPECT_FALSE(MatchesPictureFilter("all|*.*", "a.bmp"));
}
