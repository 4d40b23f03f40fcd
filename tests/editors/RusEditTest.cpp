/*
 * Plays scripted keys into a TRusEdit and compares the text left in it and the number of events
 * raised. A table of cases drives one parameterised test: the setup script runs first, the counter
 * is zeroed, then the keys run, so events of the setup do not count. The length limit has a test
 * of its own.
 */
#include "editors/RusEdit.h"

#include <gtest/gtest.h>

#include "editors/EditorTestSupport.h"

namespace {

using editors_test::Play;
using editors_test::Shown;

struct RusCase {
  const char* name;
  const char* setup;
  const char* keys;
  const char* text;
  // A typed character that is kept raises one event and a dropped one raises none: "ул." gives 2,
  // "aЁёz," gives 0. A paste or a set text counts once, even when it empties the box.
  int events;
};

void PrintTo(const RusCase& c, std::ostream* os) { *os << c.name; }

class RusEditCases : public ::testing::TestWithParam<RusCase> {};

TEST_P(RusEditCases, KeysGiveText) {
  const RusCase& c = GetParam();
  Shown<TRusEdit> e;
  Play(e.get(), QString::fromUtf8(c.setup));
  e.events = 0;
  Play(e.get(), QString::fromUtf8(c.keys));
  EXPECT_EQ(e->text(), QString::fromUtf8(c.text));
  EXPECT_EQ(e.events, c.events);
}

INSTANTIATE_TEST_SUITE_P(RusEdit, RusEditCases, ::testing::Values(
  RusCase{"PointDropped", "", "ул.", "ул", 2},
  RusCase{"SlashAndDigits", "", "12/3", "12/3", 4},
  RusCase{"HyphenatedCity", "", "Санкт-Петербург", "Санкт-Петербург", 15},
  RusCase{"CaseKept", "", "Мира ПР", "Мира ПР", 7},
  RusCase{"LatinAndYoDropped", "", "aЁёz,", "", 0},
  RusCase{"PastedLatinWordClears", "ул", "<PASTE:Lenina>", "", 1},
  RusCase{"SetTextWithYoClears", "ул", "<SET:Ёлки>", "", 1},
  RusCase{"PastedCyrillicTaken", "ул", "<PASTE: Мира>", "ул Мира", 1},
  RusCase{"PasteOutside1251Clears", "д", "<PASTE:中>", "", 1}
));

TEST(RusEdit, MaxLengthIsTheLimit) {
  Shown<TRusEdit> e;
  e->setMaxLength(7);
  Play(e.get(), "12345678");
  EXPECT_EQ(e->text(), "1234567");
}

}  // namespace
