#include <gtest/gtest.h>

#include "talpavcl/support/textpath.h"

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
  p = SkipBlanks(p);
  ASSERT_EQ(*p++, ',');
  EXPECT_EQ(ReadDecimal(p), 30);
  EXPECT_EQ(*p, 0);
}
