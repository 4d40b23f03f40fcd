#include <gtest/gtest.h>

#include <random>
#include <string>

#include "calc/Check.h"

namespace {

struct InnCase {
  const char* text;
  std::uint8_t kind;
  std::uint16_t result;
};

TEST(CheckINN, Examples) {
  const InnCase cases[] = {
      {"", 1, 1},
      {"", 2, 1},
      {"    ", 2, 1},
      {" \t\r\n", 1, 1},
      {"123456789047", 2, 0},
      {"123456789048", 2, 5},   // twelfth digit wrong
      {"123456789054", 2, 5},   // eleventh wrong, twelfth follows from the text's own eleventh
      {"123456789147", 2, 5},   // a data digit changed
      {"1234567894", 1, 0},
      {"1234567895", 1, 5},
      {"  123456789047  ", 2, 0},
      {"\t123456789047\r\n", 2, 0},
      {" 1234567894 ", 1, 0},
      {"000000000000", 2, 0},
      {"0000000000", 1, 0},
      {"12345678904", 2, 4},
      {"1234567894", 2, 4},
      {"1234567890470", 2, 4},
      {"123456789047", 1, 3},
      {"123456789", 1, 3},
      {"123456789047", 0, 0},   // no such kind: nothing to test
      {"123456789047", 3, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckINN(c.text, c.kind), c.result) << '"' << c.text << "\" kind " << int(c.kind);
}

TEST(CheckINN, NonDigitsAreWrong) {
  const InnCase cases[] = {
      {"12345678904a", 2, 5}, {"a23456789047", 2, 5}, {"12345 789047", 2, 5}, {"1234567890+7", 2, 5},
      {"12345678904\xCE", 2, 5},  // a Cyrillic letter O typed for a zero
      {"123456789x", 1, 5},   {"x234567894", 1, 5},   {"-234567894", 1, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckINN(c.text, c.kind), c.result) << c.text;
  // A zero byte inside the text is a character like any other.
  EXPECT_EQ(CheckINN(std::string_view("1234\0" "67894", 10), 1), 5);
}

// Numbers built with the published weights (2, 4, 10, ... and sum mod 11 mod 10)
// pass, and changing a check digit fails.
TEST(CheckINN, AgreesWithThePublishedRule) {
  auto digit = [](const std::string& digits, const std::vector<int>& w) {
    int s = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) s += (digits[i] - '0') * w[i];
    return static_cast<char>('0' + s % 11 % 10);
  };
  const std::vector<int> w10 = {2, 4, 10, 3, 5, 9, 4, 6, 8};
  const std::vector<int> w11 = {7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
  const std::vector<int> w12 = {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
  std::mt19937 rng(11);
  for (int i = 0; i < 20000; ++i) {
    std::string inn;
    for (int k = 0; k < 10; ++k) inn += static_cast<char>('0' + rng() % 10);
    std::string org = inn.substr(0, 9) + digit(inn.substr(0, 9), w10);
    ASSERT_EQ(CheckINN(org, 1), 0) << org;
    inn += digit(inn, w11);
    inn += digit(inn, w12);
    ASSERT_EQ(CheckINN(inn, 2), 0) << inn;
    for (std::size_t pos : {std::size_t{9}, std::size_t{10}, std::size_t{11}}) {
      std::string wrong = pos == 9 ? org : inn;
      wrong[pos] = static_cast<char>('0' + (wrong[pos] - '0' + 1 + rng() % 9) % 10);
      ASSERT_EQ(CheckINN(wrong, pos == 9 ? 1 : 2), 5) << wrong;
    }
  }
}

}  // namespace
