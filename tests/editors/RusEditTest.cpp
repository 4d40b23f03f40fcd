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
  RusCase{"LatinDropped", "", "az,", "", 0},
  RusCase{"PastedLatinWordClears", "ул", "<PASTE:Lenina>", "", 1},
  RusCase{"YoTyped", "", "Орёл", "Орёл", 4},
  RusCase{"CapitalYoTyped", "", "ЁЛКИ", "ЁЛКИ", 4},
  RusCase{"YoPasted", "", "<PASTE:Орёл>", "Орёл", 1},
  RusCase{"SetTextWithYoTaken", "ул", "<SET:Ёлки>", "Ёлки", 1},
  RusCase{"PastedCyrillicTaken", "ул", "<PASTE: Мира>", "ул Мира", 1},
  RusCase{"PasteOutside1251Clears", "д", "<PASTE:中>", "", 1}
));

// Ё and ё are stored as their 1251 bytes.
TEST(RusEdit, YoReachesTheDeclaration) {
  Shown<TRusEdit> e;
  Play(e.get(), "Ёё");
  EXPECT_EQ(e->Text1251(), "\xA8\xB8");
}

TEST(RusEdit, MaxLengthIsTheLimit) {
  Shown<TRusEdit> e;
  e->setMaxLength(7);
  Play(e.get(), "12345678");
  EXPECT_EQ(e->text(), "1234567");
}

}  // namespace
