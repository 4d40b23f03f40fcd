#include "editors/kvDEdit.h"

#include <gtest/gtest.h>

#include "editors/EditorTestSupport.h"

namespace {

using editors_test::Play;
using editors_test::Shown;

enum Colour { Black, Blue, Red };

QColor ToQColor(Colour c) {
  switch (c) {
    case Black: return QColor(0, 0, 0);
    case Blue: return QColor(0, 0, 255);
    case Red: return QColor(255, 0, 0);
  }
  return {};
}

struct DateCase {
  const char* name;
  const char* setup;  // played before counting events
  const char* keys;
  const char* text;
  int caret;          // -1: not checked
  Colour colour;
  int events;         // -1: not checked
  const char* minDate = "01.01.1900";
  const char* maxDate = "01.01.2002";
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class DateEditCases : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateEditCases, KeysGiveTextAndColour) {
  const DateCase& c = GetParam();
  Shown<TkvDEdit> e;
  e->SetMinDate(c.minDate);
  e->SetMaxDate(c.maxDate);
  Play(e.get(), QString::fromUtf8(c.setup));
  e.events = 0;
  Play(e.get(), QString::fromUtf8(c.keys));
  const QString text = QString::fromUtf8(c.text);
  EXPECT_EQ(e->text(), text);
  if (c.caret >= 0) { EXPECT_EQ(e->cursorPosition(), c.caret); }
  EXPECT_EQ(e->TextColor(), ToQColor(c.colour));
  EXPECT_EQ(e->IsCorr(), c.colour == Black);
  EXPECT_EQ(e->SDate(), c.colour == Black ? text : TkvDEdit::kEmptyMask);
  if (c.events >= 0) { EXPECT_EQ(e.events, c.events); }
}

constexpr const char* kDate = "<SET:15.03.1970><HOME>";

INSTANTIATE_TEST_SUITE_P(Typing, DateEditCases, ::testing::Values(
  // Every digit makes the editor rewrite the text: two events each.
  DateCase{"DigitsJumpOverThePoints", "<HOME>", "15031970", "15.03.1970", 10, Black, 16},
  DateCase{"PartlyTypedIsRed", "<HOME>", "1503", "15.03.    ", 5, Red, 8},
  DateCase{"PointIsNotTyped", "<HOME>", "1.", "1 .  .    ", 1, Red, 2},
  DateCase{"LettersAndEnterAreNotTyped", "<SET:>", "a-<ENTER>", "  .  .    ", 0, Red, 0},
  DateCase{"DigitAtPointOverwritesMonth", kDate, "<RIGHT><RIGHT>9", "15.93.1970", 4, Red, 2},
  DateCase{"DigitAtSecondPointOverwritesYear", kDate, "<END><LEFT><LEFT><LEFT><LEFT><LEFT>2", "15.03.2970", 7, Blue, 2},
  DateCase{"TypingAfterTheEndChangesNothing", kDate, "<END>5", "15.03.1970", 10, Black, 2},
  DateCase{"TypingOverWholeSelectionChangesNothing", kDate, "<SELALL>5", "15.03.1970", -1, Black, 2},
  DateCase{"BackspaceAfterPointOnlyMovesCaret", kDate, "<RIGHT><RIGHT><RIGHT><BS>", "15.03.1970", 2, Black, 2},
  DateCase{"BackspaceBlanksDigit", kDate, "<RIGHT><RIGHT><BS>", "1 .03.1970", 1, Red, 2},
  DateCase{"BackspaceTwiceBlanksBoth", kDate, "<RIGHT><RIGHT><BS><BS>", "  .03.1970", 0, Red, 4},
  DateCase{"DeleteBlanksDigitAfterCaret", kDate, "<DEL>", " 5.03.1970", 0, Red, 2},
  DateCase{"DeleteAtPointChangesNothing", kDate, "<RIGHT><RIGHT><DEL>", "15.03.1970", 2, Black, 2},
  DateCase{"DeleteOfWholeTextGivesMask", kDate, "<SELALL><DEL>", "  .  .    ", 0, Red, 2},
  DateCase{"BackspaceRetypeFixesDigit", "<HOME>15031971", "<BS>0", "15.03.1970", 10, Black, 4}
));

INSTANTIATE_TEST_SUITE_P(Pasting, DateEditCases, ::testing::Values(
  DateCase{"PasteAtCaretUndone", kDate, "<PASTE:12>", "15.03.1970", 0, Black, 2},
  DateCase{"SetTextOfOtherLengthUndone", kDate, "<SET:1.1.1970>", "15.03.1970", -1, Black, 2},
  DateCase{"EmptyTextGivesMask", kDate, "<SET:>", "  .  .    ", 0, Red, 2},
  DateCase{"FinishedTextIsOnlyMarked", kDate, "<SELALL><PASTE:ab.cd.efgh>", "ab.cd.efgh", -1, Red, 1},
  DateCase{"TextOutside1251Undone", kDate, "<SELALL><PASTE:15.03.197中>", "15.03.1970", -1, Black, 2}
));

INSTANTIATE_TEST_SUITE_P(Validity, DateEditCases, ::testing::Values(
  DateCase{"NoSuchDay", "", "<SET:31.02.2000>", "31.02.2000", -1, Red, 1},
  DateCase{"BeforeMinimum", "", "<SET:15.03.1899>", "15.03.1899", -1, Blue, 1},
  DateCase{"AfterMaximum", "", "<SET:15.03.2002>", "15.03.2002", -1, Blue, 1},
  DateCase{"MinimumItself", "", "<SET:01.01.1900>", "01.01.1900", -1, Black, 1},
  DateCase{"MaximumItself", "", "<SET:01.01.2002>", "01.01.2002", -1, Black, 1},
  DateCase{"BlankLeft", "", "<SET:12.0 .1970>", "12.0 .1970", -1, Red, 1},
  DateCase{"BadMinimumMakesAllRed", "", "<SET:15.03.1970>", "15.03.1970", -1, Red, 1, "32.13.1900"},
  DateCase{"BadMaximumMakesAllRed", "", "<SET:15.03.1970>", "15.03.1970", -1, Red, 1, "01.01.1900", ""}
));

TEST(kvDEdit, StartsWithBlackEmptyMask) {
  TkvDEdit e;
  EXPECT_EQ(e.text(), "  .  .    ");
  EXPECT_EQ(e.SDate(), "  .  .    ");
  EXPECT_FALSE(e.IsCorr());
  EXPECT_EQ(e.TextColor(), QColor(0, 0, 0));
  EXPECT_EQ(e.minDate(), "01.01.1900");
  EXPECT_EQ(e.maxDate(), "01.01.2002");
}

TEST(kvDEdit, NewBoundTakesEffectAtRecheck) {
  Shown<TkvDEdit> e;
  Play(e.get(), "<SET:15.03.1970>");
  e->SetMinDate("01.01.1980");
  EXPECT_EQ(e->TextColor(), QColor(0, 0, 0));
  EXPECT_TRUE(e->IsCorr());
  e.events = 0;
  e->Recheck();
  EXPECT_EQ(e->text(), "15.03.1970");
  EXPECT_EQ(e->TextColor(), QColor(0, 0, 255));
  EXPECT_FALSE(e->IsCorr());
  EXPECT_EQ(e->SDate(), TkvDEdit::kEmptyMask);
  EXPECT_EQ(e.events, 1);
}

TEST(kvDEdit, ChangeEventSeesFinalState) {
  Shown<TkvDEdit> e;
  QStringList seen;
  QObject::connect(e.get(), &TFilteredEdit::Change, [&] { seen << e->SDate(); });
  Play(e.get(), "<SET:01.01.1950>");
  EXPECT_EQ(seen, QStringList{"01.01.1950"});
}

}  // namespace
