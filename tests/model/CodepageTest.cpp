/*
 * Holds the conversions between UTF-8, Windows-1251 and code page 866 against literal byte
 * strings, along with the upper-casing and trimming of 1251 text. Conversion to 1251 gives an
 * optional, empty for malformed UTF-8 or a character 1251 lacks, whereas conversion to 866 puts a
 * near character or a question mark in its place. The cases share no state, so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include "model/Codepage.h"

namespace {

using namespace codepage;

TEST(Codepage, RoundTripsEvery1251Byte) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    // Built with an explicit length, so byte 0 makes a one-character string and the round trip has
    // to go by length, not stop at a NUL.
    std::string one(1, static_cast<char>(b));
    auto back = Utf8ToCp1251(Cp1251ToUtf8(one));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, one) << b;
    if (b >= 0x80) {
      EXPECT_EQ(Utf8Of(static_cast<unsigned char>(b)), Cp1251ToUtf8(one)) << b;
    }
    all += one;
  }
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
  // The byte 1251 leaves undefined is the C1 control of its number, and only that.
  EXPECT_EQ(Cp1251ToUtf8("\x98"), "\xC2\x98");
  EXPECT_EQ(Utf8ToCp1251("a\xC2\x98\xC2\x98\xD0\x96"), std::optional<std::string>("a\x98\x98\xC6"));
  EXPECT_TRUE(IsCp1251Representable(U'\u0098'));
  for (char32_t other : {U'\u0080', U'\u0097', U'\u0099', U'\u009F'}) EXPECT_FALSE(IsCp1251Representable(other)) << static_cast<unsigned>(other);
  EXPECT_FALSE(Utf8ToCp1251("\xC2\x98\xFF").has_value());  // the rest is still not UTF-8
}

TEST(Codepage, Utf8To1251) {
  EXPECT_EQ(Utf8ToCp1251("Иванов"), std::optional<std::string>("\xC8\xE2\xE0\xED\xEE\xE2"));
  EXPECT_EQ(Utf8ToCp1251("Ёё №"), std::optional<std::string>("\xA8\xB8 \xB9"));
  EXPECT_FALSE(Utf8ToCp1251("日本").has_value());
  EXPECT_FALSE(Utf8ToCp1251("\xFF").has_value());  // not UTF-8
  EXPECT_TRUE(IsCp1251Representable(U'Ж'));
  EXPECT_TRUE(IsCp1251Representable(U'€'));
  EXPECT_FALSE(IsCp1251Representable(U'日'));
}

TEST(Codepage, To866) {
  // А Я а я Ё ё in 1251 -> 866
  EXPECT_EQ(Cp1251ToCp866("\xC0\xDF\xE0\xEF\xF0\xFF\xA8\xB8"), "\x80\x9F\xA0\xAF\xE0\xEF\xF0\xF1");
  EXPECT_EQ(Cp1251ToCp866("A1:"), "A1:");
  EXPECT_EQ(Cp1251ToCp866("\x80"), "?");  // Ђ has no place in 866, nor anything near it
  // One byte in gives one byte out: the ellipsis shrinks to a single dot, so eight bytes stay
  // eight.
  EXPECT_EQ(Cp1251ToCp866("\xAB\x93\x94\x84\xBB\x96\x97\x85"), "\"\"\"\"\"--.");  // « “ ” „ » – — …
}

TEST(Codepage, UpperCaseCoversCyrillic) {
  EXPECT_EQ(UpperCase1251(*Utf8ToCp1251("ооо ромашка, ёлка abc Ё")), *Utf8ToCp1251("ООО РОМАШКА, ЁЛКА ABC Ё"));
  EXPECT_EQ(UpperCase1251(*Utf8ToCp1251("її ґ ў")), *Utf8ToCp1251("ЇЇ Ґ Ў"));
}

TEST(Codepage, TrimRemovesBlanksAndControls) {
  EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(""), "");
}

}  // namespace
