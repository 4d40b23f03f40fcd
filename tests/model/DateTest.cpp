/*
 * Checks strict parsing of dates written as dd.mm.yyyy and of moments with a time after the date,
 * as well as formatting and ordering. Refused text gives no value.
 */
#include <gtest/gtest.h>

#include "model/Date.h"

namespace {

TEST(Date, ParsesOnlyRealCalendarDays) {
  struct Case { const char* text; bool valid; };
  // 2000 is a leap year because 400 divides it; 1900 is not.
  const Case cases[] = {
      {"15.03.1970", true}, {"29.02.2000", true},  {"29.02.1900", false}, {"29.02.2004", true},
      {"31.04.2003", false}, {"00.01.2003", false}, {"01.13.2003", false}, {"  .  .    ", false},
      {"", false},           {"1.1.2003", false},   {"01/01/2003", false}, {"01.01.2003 ", false},
      {"31.12.9999", true},  {"01.01.0000", false}, {"ab.cd.efgh", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDate(c.text).has_value(), c.valid) << c.text;
  EXPECT_EQ(*ParseDate("15.03.1970"), (TDate{1970, 3, 15}));
  EXPECT_EQ(FormatDate({1970, 3, 5}), "05.03.1970");
}

TEST(Date, ComparesByDay) {
  // In both pairs the earlier date has the later month, so the year must be compared before the
  // month.
  EXPECT_LT(*ParseDate("31.12.1898"), *ParseDate("01.01.1899"));
  EXPECT_LT(*ParseDate("01.02.2003"), *ParseDate("02.01.2004"));
}

TEST(Date, ParsesMoments) {
  auto t = ParseDateTime("21.12.2026 08:05:09");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->Date, (TDate{2026, 12, 21}));
  EXPECT_EQ(t->Hour, 8);
  EXPECT_EQ(t->Minute, 5);
  EXPECT_EQ(t->Second, 9);
  for (const char* bad : {"21.12.2026 24:00:00", "21.12.2026 08:60:00", "21.12.2026T08:05:09", "21.12.2026"})
    EXPECT_FALSE(ParseDateTime(bad).has_value()) << bad;
}

}  // namespace
