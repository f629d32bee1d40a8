/*
 * Table-driven checks of plain string functions, with no window or file involved. Clipboard text
 * is split into lines, each pasted line is reduced to the file name it stands for, and joined
 * names must survive being split again. The last test matches names against a file dialog filter
 * of description and pattern pairs separated by bars.
 */
#include "cliplisttext.h"
#include "picturefilter.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// A break ends a line rather than separating two, so a final break adds no empty entry: "\n\n"
// gives two empty lines, not three.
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

TEST(ClipListText, APastedLineIsTheNameItStandsFor) {
  struct Case {
    const char* line;
    const char* name;
  };
  // The row with a leading tab needs blanks trimmed before anything after a tab is dropped;
  // cutting first would leave an empty name.
  const Case cases[] = {
      {"C:\\a.bmp", "C:\\a.bmp"},
      {" \tC:\\a b.bmp \t", "C:\\a b.bmp"},
      {"\xE3\x80\x80"
       "C:\\a.bmp"
       "\xE3\x80\x80",
       "C:\\a.bmp"},  // ideographic spaces
      {"\"C:\\My Pictures\\a.bmp\"", "C:\\My Pictures\\a.bmp"},
      {"  \" a .bmp\" ", " a .bmp"},  // inside the quotes all is the name
      {"\"", "\""},
      {"file:///C:/My%20Pictures/%E5%86%99%E7%9C%9F.jpg", "C:\\My Pictures\\写真.jpg"},
      {"FILE://localhost/c|/a.bmp", "c:\\a.bmp"},
      {"file://server/share/a%23b.gif", "\\\\server\\share\\a#b.gif"},
      {"file:///C:/%FF%FE.bmp", "file:///C:/%FF%FE.bmp"},  // no UTF-8: left as it is
      {"file:///C:/100%.bmp", "C:\\100%.bmp"},
      {"", ""},
      {"   ", ""},
      {"C:\\a b.bmp\tNG\t読めません", "C:\\a b.bmp"},  // a row copied with its result
  };
  for (const Case& c : cases) EXPECT_EQ(PastedName(c.line), c.name) << '"' << c.line << '"';
  EXPECT_EQ(PastedNames("\"C:\\a.bmp\"\r\n file:///D:/b.gif \r\n"),
            (Lines{"C:\\a.bmp", "D:\\b.gif"}));
}

TEST(ClipListText, JoinedNamesSplitBackIntoThemselves) {
  // The second byte, 0x5C, equals a backslash, so the round trip must pass bytes through without
  // escaping or converting them.
  const Lines names = {"C:\\A.BMP", "C:\\B.GIF", "\x83\x5c.bmp"};  // a double-byte name
  const std::string text = JoinLines(names);
  EXPECT_EQ(text, "C:\\A.BMP\r\nC:\\B.GIF\r\n\x83\x5c.bmp\r\n");
  EXPECT_EQ(SplitLines(text), names);
  EXPECT_EQ(JoinLines({}), "");
}

}  // namespace

TEST(PictureFilter, TakesTheExtensionsItNamesButNotEveryFile) {
  // "*.*" comes first and has to be ignored, or "notes.txt" would count as a picture.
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
  // With no other pattern left, even a bitmap is turned down.
  EXPECT_FALSE(MatchesPictureFilter("all|*.*", "a.bmp"));
}
