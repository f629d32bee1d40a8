#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/exceptions.h"
#include "platform/failuretext.h"

namespace {

// The marks of a text, "%1" to "%9", as a set.
std::set<char> Marks(const std::string& words) {
  std::set<char> marks;
  for (std::size_t at = words.find('%'); at != std::string::npos; at = words.find('%', at + 1))
    if (at + 1 < words.size()) marks.insert(words[at + 1]);
  return marks;
}

}  // namespace

// Every reason has a row of its own, in both languages with the same marks.
TEST(FaultTexts, EveryTextHasItsOwnWordsInBothLanguages) {
  std::set<std::string> english, japanese;
  for (int i = 0; i <= int(FaultText::IconMask); ++i) {
    SCOPED_TRACE(i);
    const Failure f = FailureOf(FaultText(i));
    EXPECT_NE(f.Kind, FailureKind::None);
    EXPECT_FALSE(f.English.empty());
    EXPECT_FALSE(f.Japanese.empty());
    EXPECT_NE(f.English, f.Japanese);
    EXPECT_EQ(Marks(f.English), Marks(f.Japanese)) << f.English;
    EXPECT_TRUE(english.insert(f.English).second) << f.English;
    EXPECT_TRUE(japanese.insert(f.Japanese).second) << f.Japanese;
  }
}

// Values go where each language puts them; a text's words are its own in
// each; a value's own marks stay as they are.
TEST(FaultTexts, ValuesFillEachLanguageInItsOwnOrder) {
  const Failure early = FailureOf(FaultText::EndsEarly, {FaultText::Bitmap, 2000, 9270});
  EXPECT_EQ(early.English, "bitmap ends at byte 2000 of 9270");
  EXPECT_EQ(early.Japanese, "ビットマップが 9270 バイトのうち 2000 バイトで終わっています");
  const Failure broken = FailureOf(FaultText::BrokenData, {"PNG", "100% %2 wrong"});
  EXPECT_EQ(broken.English, "broken PNG data: 100% %2 wrong");
  EXPECT_EQ(broken.Japanese, "PNG のデータが壊れています: 100% %2 wrong");
  EXPECT_EQ(FailureOf(FaultText::OverBudget, {"70 MiB", "64 MiB"}).Kind, FailureKind::OverBudget);
  EXPECT_EQ(OpenFailure(EFOpenError("x", EFOpenError::Missing)).English, "no such file");
  EXPECT_EQ(OpenFailure(EFOpenError("x", EFOpenError::NotRegular)).Japanese,
            "通常のファイルではありません");
}
