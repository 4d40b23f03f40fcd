#include "editors/kvDEdit.h"

#include <QMouseEvent>
#include <gtest/gtest.h>

#include <tuple>

#include "editors/EditorTestSupport.h"

namespace {

using editors_test::Play;
using editors_test::Shown;

enum Colour { Black, Blue, Red };

// Maps to exact RGB values, because TextColor is compared with the result. The return after the
// switch is reached for a value outside the enum and gives an invalid QColor, which equals none of
// the three.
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
  // Black is a real date within the bounds, both included. Blue is a real date outside them, such
  // as 15.03.2970 against a maximum in 2002. Red is text that is not a full real date, or any text
  // while a bound itself is unreadable.
  Colour colour;
  int events;         // -1: not checked
  // The bounds come last and have defaults, so most rows leave them out. A row that changes just
  // the maximum must still repeat the minimum, as BadMaximumMakesAllRed does.
  const char* minDate = "01.01.1900";
  const char* maxDate = "01.01.2002";
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class DateEditCases : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateEditCases, KeysGiveTextAndColour) {
  const DateCase& c = GetParam();
  Shown<TkvDEdit> e;
  // Bounds go in before the setup text, since a new bound does not recolour text already in the
  // box until it is checked again.
  e->SetMinDate(c.minDate);
  e->SetMaxDate(c.maxDate);
  Play(e.get(), QString::fromUtf8(c.setup));
  // The setup has raised events of its own, one for a plain <SET:...>, and they must not enter the
  // count.
  e.events = 0;
  Play(e.get(), QString::fromUtf8(c.keys));
  const QString text = QString::fromUtf8(c.text);
  EXPECT_EQ(e->text(), text);
  if (c.caret >= 0) { EXPECT_EQ(e->cursorPosition(), c.caret); }
  EXPECT_EQ(e->TextColor(), ToQColor(c.colour));
  EXPECT_EQ(e->IsCorr(), c.colour == Black);
  // Text that is not black is shown but not handed out: with "31.02.2000" in the box SDate answers
  // with the empty mask.
  EXPECT_EQ(e->SDate(), c.colour == Black ? text : TkvDEdit::kEmptyMask);
  if (c.events >= 0) { EXPECT_EQ(e.events, c.events); }
}

// Leaves the caret at 0, so the <RIGHT> steps in a row can be counted from there: two of them put
// it at 2, just before the first point.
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
  DateCase{"TypingOverWholeSelectionStartsAgain", kDate, "<SELALL>2", "2 .  .    ", 1, Red, 1},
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
  DateCase{"FinishedTextIsOnlyMarked", kDate, "<SELALL><PASTE:31.02.2000>", "31.02.2000", -1, Red, 1},
  DateCase{"TextOutside1251Undone", kDate, "<SELALL><PASTE:15.03.197中>", "15.03.1970", -1, Black, 2}
));

// These texts already have the mask's shape, so the box leaves them as they are and raises one
// event; just the colour differs. The two rows with a bad bound use a date that is black under the
// default bounds, which shows that the bound alone turns it red.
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

// A date box never takes a letter, however it comes.
INSTANTIATE_TEST_SUITE_P(NoLetters, DateEditCases, ::testing::Values(
  DateCase{"PastedLetterAtStartUndone", "<SET:17.11.1975><HOME>", "<PASTE:ж>", "17.11.1975", 0, Black, 2},
  DateCase{"PastedLetterInsideUndone", "<SET:17.11.1975><HOME><RIGHT><RIGHT><RIGHT>", "<PASTE:x>", "17.11.1975", 3, Black, 2},
  DateCase{"PastedLetterOverDigitUndone", kDate, "<SEL:0,1><PASTE:ж>", "15.03.1970", -1, Black, 2},
  DateCase{"PastedLettersInMaskUndone", kDate, "<SELALL><PASTE:ab.cd.efgh>", "15.03.1970", -1, Black, 2},
  DateCase{"SetTextWithLetterUndone", kDate, "<SET:1a.03.1970>", "15.03.1970", -1, Black, 2},
  DateCase{"InputMethodLetterDropped", kDate, "<IME:ж>", "15.03.1970", 0, Black, 0}
));

// Typing, pasting and deleting over a selection keep the two points in place;
// a change that would move one is undone, the caret where it stood.
INSTANTIATE_TEST_SUITE_P(OverSelection, DateEditCases, ::testing::Values(
  DateCase{"DigitOverDigitReplacesIt", kDate, "<SEL:1,1>7", "17.03.1970", 2, Black, 1},
  DateCase{"DigitOverDigitAndPointTakesDigitsPlace", kDate, "<SEL:1,2>7", "17.03.1970", 2, Black, 1},
  DateCase{"DigitOverPointAndDigitTakesTheDigitsPlace", kDate, "<SEL:2,2>7", "15.73.1970", 4, Red, 1},
  DateCase{"DigitOverPointGoesAfterIt", kDate, "<SEL:2,1>1", "15.13.1970", 4, Red, 1},
  DateCase{"DigitOverSecondPointGoesAfterIt", kDate, "<SEL:5,1>0", "15.03.0970", 7, Blue, 1},
  DateCase{"DigitOverSpanBlanksTheRest", kDate, "<SEL:1,6>7", "17.  . 970", 2, Red, 1},
  DateCase{"DigitOverYearKeepsDayAndMonth", kDate, "<SEL:6,4>2", "15.03.2   ", 7, Red, 1},
  DateCase{"LetterOverSelectionChangesNothing", kDate, "<SELALL>ж", "15.03.1970", -1, Black, 0},
  DateCase{"DigitsPastedOverPointLeaveTheDate", kDate, "<SEL:2,1><PASTE:00>", "15.03.1970", 4, Black, 2},
  DateCase{"WholeTextPastedWithoutPointsUndone", kDate, "<SELALL><PASTE:1234567890>", "15.03.1970", 10, Black, 2},
  DateCase{"WholeTextPastedWithPointsMovedUndone", kDate, "<SELALL><PASTE:1.03.19701>", "15.03.1970", 10, Black, 2},
  DateCase{"WholeDatePastedTaken", kDate, "<SELALL><PASTE:01.02.1990>", "01.02.1990", 10, Black, 1},
  DateCase{"PointPastedOverDigitUndone", kDate, "<SEL:0,1><PASTE:.>", "15.03.1970", 1, Black, 2},
  DateCase{"DeleteOfSelectedPointPutsItBack", kDate, "<SEL:2,1><DEL>", "15.03.1970", 2, Black, 2},
  DateCase{"BackspaceOverSelectedDigitBlanksIt", kDate, "<SEL:3,1><BS>", "15. 3.1970", 3, Red, 2},
  DateCase{"DeleteOverSpanWithPointUndone", kDate, "<SEL:1,3><DEL>", "15.03.1970", 4, Black, 2},
  DateCase{"CutOfDigitBlanksIt", kDate, "<SEL:0,1><CUT>", " 5.03.1970", 0, Red, 2},
  DateCase{"CutOfSpanWithPointUndone", kDate, "<SEL:4,3><CUT>", "15.03.1970", 7, Black, 2}
));

// The size is tested first, so indexes 2 and 5 exist when they are read. The count rejects a third
// point standing in a digit's place: "1..03.1970" passes the two index tests but holds three
// points.
bool HasMaskShape(const QString& t) {
  return t.size() == 10 && t[2] == '.' && t[5] == '.' && t.count('.') == 2;
}

struct Selection {
  int start;
  int length;
};

struct Input {
  const char* name;
  const char* keys;
};

// Start and length into 15.03.1970. They take in digits alone, each point alone, spans that begin,
// end or run across a point, the whole year {6, 4} and the whole text {0, 10}. With the inputs
// below this makes 16 by 12, or 192 runs.
const Selection kSelections[] = {{0, 1}, {0, 3}, {1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 4},
                                 {3, 2}, {4, 2}, {4, 3}, {5, 1}, {5, 5}, {6, 4}, {8, 2}, {0, 10}};
const Input kInputs[] = {
  {"TypedDigit", "7"},
  {"PastedDigit", "<PASTE:7>"},
  {"PastedDigits", "<PASTE:78>"},
  {"PastedManyDigits", "<PASTE:1234567890>"},
  {"PastedPoint", "<PASTE:.>"},
  {"PastedTextWithPoints", "<PASTE:1.2>"},
  {"PastedDate", "<PASTE:01.02.1990>"},
  {"PastedJunk", "<PASTE:ab>"},
  {"PastedOutside1251", "<PASTE:中>"},
  {"Delete", "<DEL>"},
  {"Backspace", "<BS>"},
  {"Cut", "<CUT>"},
};

class DateSelections : public ::testing::TestWithParam<std::tuple<Selection, Input>> {};

// Asks for no particular text, since for many pairs either an undo or a changed date would do. The
// invariant is that no edit, taken or undone, shifts a point or leaves SDate behind the text
// shown.
TEST_P(DateSelections, PointsStayInPlace) {
  const auto& [sel, input] = GetParam();
  Shown<TkvDEdit> e;
  Play(e.get(), "<SET:15.03.1970>");
  e->setSelection(sel.start, sel.length);
  Play(e.get(), QString::fromUtf8(input.keys));
  EXPECT_TRUE(HasMaskShape(e->text())) << e->text().toStdString();
  // The page reads SDate and IsCorr: they follow what is shown.
  EXPECT_EQ(e->SDate(), e->IsCorr() ? e->text() : TkvDEdit::kEmptyMask);
}

INSTANTIATE_TEST_SUITE_P(kvDEdit, DateSelections,
                         ::testing::Combine(::testing::ValuesIn(kSelections), ::testing::ValuesIn(kInputs)),
                         [](const auto& info) {
                           // GoogleTest accepts just letters, digits and underscores in these
                           // names and wants them unique, so the pair is spelled out: {1, 2} with
                           // a typed digit becomes From1Take2_TypedDigit.
                           const Selection& s = std::get<0>(info.param);
                           return "From" + std::to_string(s.start) + "Take" + std::to_string(s.length) + "_" +
                                  std::get<1>(info.param).name;
                         });

// A click anywhere into an empty box leaves the caret at its start, where a
// digit goes into the first place; a date already typed keeps the caret where
// the click put it.
TEST(kvDEdit, ClickIntoEmptyBoxPutsCaretAtStart) {
  Shown<TkvDEdit> e;
  e->resize(200, e->sizeHint().height());
  // Four pixels from the right edge of a box 200 wide, beyond the end of the ten characters, so an
  // ordinary edit would put its caret after the last one.
  const QPoint nearEnd(e->width() - 4, e->height() / 2);
  // A control: same text, same size, same click. If its caret stayed at 0 as well, the check on
  // the date box would prove nothing, hence the ASSERT.
  QLineEdit plain(TkvDEdit::kEmptyMask);
  plain.resize(e->size());
  plain.show();
  QTest::mouseClick(&plain, Qt::LeftButton, {}, nearEnd);
  ASSERT_GT(plain.cursorPosition(), 0) << "a plain edit puts the caret where the click was";

  QTest::mouseClick(e.get(), Qt::LeftButton, {}, nearEnd);
  EXPECT_EQ(e->cursorPosition(), 0);
  Play(e.get(), "1");
  EXPECT_EQ(e->text(), "1 .  .    ");

  // The box now holds a digit and no longer counts as empty, so the same click leaves the caret at
  // 10, where it fell.
  QTest::mouseClick(e.get(), Qt::LeftButton, {}, nearEnd);
  EXPECT_EQ(e->cursorPosition(), 10);
}

// Tab selects a box's whole text; an empty box takes the focus with the
// caret at its start instead.
TEST(kvDEdit, TabIntoEmptyBoxPutsCaretAtStart) {
  QWidget window;
  auto* before = new QLineEdit(&window);
  auto* e = new TkvDEdit(&window);
  e->move(0, 40);
  window.show();
  QApplication::setActiveWindow(&window);
  before->setFocus();
  e->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(e->hasFocus());
  EXPECT_FALSE(e->hasSelectedText());
  EXPECT_EQ(e->cursorPosition(), 0);
  Play(e, "15");
  EXPECT_EQ(e->text(), "15.  .    ");
  // A box with a date in it is selected as a whole as before, and a digit
  // typed then starts the date again.
  before->setFocus();
  e->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(e->selectedText(), "15.  .    ");
  Play(e, "2");
  EXPECT_EQ(e->text(), "2 .  .    ");
  EXPECT_EQ(e->cursorPosition(), 1);
}

// A new box is black although IsCorr is false. Elsewhere black goes with a valid date, and a mask
// left by deleting is red, so colour alone does not tell whether there is a date.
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
  // Until here the box keeps its old verdict, black and valid, although 1970 now lies before the
  // minimum. Recheck applies the bound and raises one event without altering the text.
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
  // The slot reads SDate while the signal is being sent. Were the signal raised before the date
  // was checked, the list would hold the empty mask; were it raised twice, the list would have two
  // entries.
  QObject::connect(e.get(), &TFilteredEdit::Change, [&] { seen << e->SDate(); });
  Play(e.get(), "<SET:01.01.1950>");
  EXPECT_EQ(seen, QStringList{"01.01.1950"});
}

}  // namespace
