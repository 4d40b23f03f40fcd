#include "editors/MaskedEdit.h"

#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

#include "editors/EditorTestSupport.h"

namespace {

using editors_test::Play;
using editors_test::Shown;

struct MaskedCase {
  const char* name;
  TEditTypeControlEnum type;
  std::uint16_t whole;
  std::uint16_t fraction;
  const char* setup;  // played before counting events
  const char* keys;   // the actions under test
  const char* text;   // expected text afterwards
  int events;         // change events fired by `keys`
  const char* stored = "";   // shown as it is first, as a page shows a value read from a file
  bool wholeNumber = false;
};

void PrintTo(const MaskedCase& c, std::ostream* os) { *os << c.name; }

class MaskedEditCases : public ::testing::TestWithParam<MaskedCase> {};

TEST_P(MaskedEditCases, KeysGiveText) {
  const MaskedCase& c = GetParam();
  Shown<TMaskedEdit> e;
  e->SetEditType(c.type);
  e->SetWholeLength(c.whole);
  e->SetFractionalLength(c.fraction);
  e->SetWholeNumber(c.wholeNumber);
  if (*c.stored) e->SetTextAsIs(QString::fromUtf8(c.stored));
  Play(e.get(), QString::fromUtf8(c.setup));
  e.events = 0;
  Play(e.get(), QString::fromUtf8(c.keys));
  EXPECT_EQ(e->text(), QString::fromUtf8(c.text));
  EXPECT_EQ(e.events, c.events);
}

// Table rows keep the bare c_str() pointer, so the string must live as long as the tests; a
// temporary would leave them dangling.
const std::string k60(60, 'x');
const std::string k12Digits = "123456789012";

INSTANTIATE_TEST_SUITE_P(Currency, MaskedEditCases, ::testing::Values(
  MaskedCase{"ThirteenthWholeDigitRefused", edtCurrency, 12, 2, "", "1234567890123", "123456789012", 12},
  MaskedCase{"ThirdFractionDigitRefused", edtCurrency, 12, 2, "", "12.345", "12.34", 5},
  MaskedCase{"CommaEntersPoint", edtCurrency, 12, 2, "", "12,5", "12.5", 4},
  MaskedCase{"SecondSeparatorRefused", edtCurrency, 12, 2, "", "1.2,.3", "1.23", 4},
  MaskedCase{"SignLettersBlanksNotTyped", edtCurrency, 12, 2, "", "-1 a2", "12", 2},
  MaskedCase{"WholeLimitCountsDigitTypedInFront", edtCurrency, 2, 2, "12.5", "<HOME>3", "12.5", 0},
  MaskedCase{"PointInFrontRefusedWhenFractionTooLong", edtCurrency, 12, 2, "123", "<HOME>.", "123", 0},
  MaskedCase{"FullFieldTakesTypingOverSelection", edtCurrency, 2, 0, "12", "<SELALL>5", "5", 1},
  MaskedCase{"NoFractionLimitTakesAnyDecimals", edtCurrency, 12, 0, "", "1.123456", "1.123456", 8},
  MaskedCase{"LonePointIsNoAmount", edtCurrency, 12, 2, "", ".", "", 0},
  MaskedCase{"PasteOfNonAmountUndoneSilently", edtCurrency, 12, 2, "7", "<PASTE:12a>", "7", 0},
  MaskedCase{"ShortcutPasteIsJudgedToo", edtCurrency, 12, 2, "7", "<CTRLV:12a>", "7", 0},
  MaskedCase{"InputMethodTextFiltered", edtCurrency, 12, 2, "", "<IME:1,x5>", "1.5", 3},
  MaskedCase{"PastedBlanksEmptyTheField", edtCurrency, 12, 2, "7", "<SELALL><PASTE:   >", "", 1},
  MaskedCase{"PastedBlanksIntoEmptyFieldFireNothing", edtCurrency, 12, 2, "", "<PASTE:   >", "", 0},
  MaskedCase{"PastedSignedAmountAccepted", edtCurrency, 12, 2, "", "<PASTE:-5.5>", "-5.5", 1},
  MaskedCase{"SetTextOverLimitUndone", edtCurrency, 12, 2, "1", "<SET:1.234>", "1", 0},
  MaskedCase{"EnterDoesNothing", edtCurrency, 12, 2, "1", "<ENTER>", "1", 0},
  MaskedCase{"BackspaceAndDeleteWork", edtCurrency, 12, 2, "123", "<BS><HOME><DEL>", "2", 2},
  MaskedCase{"UndoneChangeKeepsCaret", edtCurrency, 12, 2, "15", "<HOME><PASTE:x>9", "915", 1}
));

// A whole-rouble (or whole per cent) box never glues the digits of a
// fraction onto the whole part, and a fraction read from a file may only
// shrink from its end: no keys turn 1000.50 into 100050.
INSTANTIATE_TEST_SUITE_P(WholeNumber, MaskedEditCases, ::testing::Values(
  MaskedCase{"PointRefusesItsDigits", edtDigital, 12, 0, "", "1000.50", "1000", 4, "", true},
  MaskedCase{"CommaRefusesItsDigits", edtDigital, 12, 0, "", "45000,5", "45000", 5, "", true},
  MaskedCase{"SecondPointToo", edtDigital, 12, 0, "", "1.2.3", "1", 1, "", true},
  MaskedCase{"MovedCaretEndsTheFraction", edtDigital, 12, 0, "", "12.5<LEFT><RIGHT>3", "123", 3, "", true},
  MaskedCase{"DigitsBeforeTheRefusedPointGoIn", edtDigital, 12, 0, "", "12.5<HOME>3", "312", 3, "", true},
  MaskedCase{"RefusedPointOverSelectionKeepsIt", edtDigital, 12, 0, "123", "<SELALL>.4", "123", 0, "", true},
  MaskedCase{"PastedAmountWithKopecksUndone", edtDigital, 12, 0, "7", "<PASTE:1000.50>", "7", 0, "", true},
  MaskedCase{"TwoDigitRateRefusesItsFraction", edtDigital, 2, 0, "", "1.5", "1", 1, "", true},
  MaskedCase{"StoredFractionShrinksFromItsEnd", edtDigital, 12, 0, "<END>", "<BS><BS>", "1000", 2, "1000.5", true},
  MaskedCase{"StoredPointNotDeletedAlone", edtDigital, 12, 0, "<END><LEFT>", "<BS>", "1000.5", 0, "1000.5", true},
  MaskedCase{"StoredPointNotDeletedForward", edtDigital, 12, 0, "<HOME><RIGHT><RIGHT><RIGHT><RIGHT>", "<DEL>", "1000.5", 0, "1000.5", true},
  MaskedCase{"StoredPointCutWithItsDigits", edtDigital, 12, 0, "", "<SEL:4,2><CUT>", "1000", 1, "1000.5", true},
  MaskedCase{"NoDigitIntoStoredFraction", edtDigital, 12, 0, "<END>", "7", "1000.5", 0, "1000.5", true},
  MaskedCase{"WholePartOfStoredAmountEdited", edtDigital, 12, 0, "<HOME>", "2<DEL>", "2000.5", 2, "1000.5", true},
  MaskedCase{"StoredRateTypedOver", edtDigital, 2, 0, "", "<SELALL>13", "13", 2, "12.5", true},
  MaskedCase{"StoredFourthDecimalShrinks", edtCurrency, 12, 2, "<END>", "<BS><BS>", "100.12", 2, "100.1234"},
  MaskedCase{"NoDigitIntoStoredFourDecimals", edtCurrency, 12, 2, "<END>", "5", "100.1234", 0, "100.1234"}
));

// A filled box selected as Tab selects it takes what is typed over the
// selection, within its rules.
INSTANTIATE_TEST_SUITE_P(OverSelection, MaskedEditCases, ::testing::Values(
  MaskedCase{"FullInnTypedOver", edtDigital, 12, 0, "123456789012", "<SELALL>5", "5", 1},
  MaskedCase{"PartOfFullBoxTypedOver", edtDigital, 4, 0, "1234", "<SEL:1,2>9", "194", 1},
  MaskedCase{"RefusedCharacterKeepsSelection", edtDigital, 4, 0, "1234", "<SELALL>a", "1234", 0},
  MaskedCase{"FullNameTypedOver", edtChar, 3, 0, "Ёжи", "<SELALL>Яд", "Яд", 2},
  MaskedCase{"FullTextTypedOver", edtNone, 3, 0, "abc", "<SEL:0,3>xy", "xy", 2},
  MaskedCase{"SeparatorOverTheSeparator", edtCurrency, 12, 2, "1.5", "<SEL:1,2>,25", "1.25", 3},
  MaskedCase{"InputMethodOverSelection", edtDigital, 2, 0, "12", "<SELALL><IME:34>", "34", 2}
));

// The value stays text, so "0012" keeps its zeroes. In the last row Backspace makes room in the
// full field and the 3 then fits: two events.
INSTANTIATE_TEST_SUITE_P(Digital, MaskedEditCases, ::testing::Values(
  MaskedCase{"ThirteenthDigitRefused", edtDigital, 12, 0, "", "1234567890123", "123456789012", 12},
  MaskedCase{"OnlyDigitsTyped", edtDigital, 12, 0, "", "1a-2 .3", "123", 3},
  MaskedCase{"PastedThirteenDigitsUndone", edtDigital, 12, 0, "5", "<SELALL><PASTE:1234567890123>", "5", 0},
  MaskedCase{"PastedDigitsWithBlankUndone", edtDigital, 12, 0, "5", "<SELALL><PASTE:12 34>", "5", 0},
  MaskedCase{"LeadingZeroesKept", edtDigital, 4, 0, "", "<SET:0012>", "0012", 1},
  MaskedCase{"NoLimitTakesAnyLength", edtDigital, 0, 0, "", "<PASTE:12345678901234567890>", "12345678901234567890", 1},
  MaskedCase{"BackspaceInFullField", edtDigital, 2, 0, "12", "<BS>3", "13", 2}
));

// The limit counts characters, not UTF-8 bytes: "Ёжи" is six bytes long but fits a limit of 3.
INSTANTIATE_TEST_SUITE_P(Char, MaskedEditCases, ::testing::Values(
  MaskedCase{"HyphenatedFirstNameAccepted", edtChar, 33, 0, "", "Анна-Мария", "Анна-Мария", 10},
  MaskedCase{"DigitRefused", edtChar, 33, 0, "", "Ан1на", "Анна", 4},
  MaskedCase{"PastedDigitUndone", edtChar, 33, 0, "Ан", "<PASTE:н1>", "Ан", 0},
  MaskedCase{"LimitCountsCharacters", edtChar, 3, 0, "", "Ёжик", "Ёжи", 3}
));

// Rows with a limit of 0 leave the 1251 character set as the only ground for refusal; ß, for one,
// is not in it. A correction by the input method counts two events, a plain commit of one
// character counts one.
INSTANTIATE_TEST_SUITE_P(None, MaskedEditCases, ::testing::Values(
  MaskedCase{"SixtyFirstCharacterRefused", edtNone, 60, 0, k60.c_str(), "y", k60.c_str(), 0},
  MaskedCase{"PasteBeyondLimitUndone", edtNone, 3, 0, "ab", "<PASTE:cd>", "ab", 0},
  MaskedCase{"AnythingIn1251Taken", edtNone, 60, 0, "", "1 €№", "1 €№", 4},
  MaskedCase{"CharacterOutside1251Refused", edtNone, 60, 0, "", "a中ā😀b", "ab", 2},
  MaskedCase{"PasteOutside1251Undone", edtNone, 0, 0, "ab", "<PASTE:中>", "ab", 0},
  MaskedCase{"SetTextOutside1251Undone", edtNone, 0, 0, "ab", "<SET:Straße>", "ab", 0},
  MaskedCase{"InputMethodCorrectionReplaces", edtNone, 60, 0, "ab", "<IMEFIX:X>", "aX", 2},
  MaskedCase{"InputMethodCaretRequestKeepsPlace", edtNone, 60, 0, "ab<HOME>", "<IMESEL:x>", "xab", 1},
  MaskedCase{"InputMethodLineBreakDropped", edtNone, 60, 0, "ab", "<IME:\r\n>", "ab", 0}
));

TEST(MaskedEdit, DefaultsToCurrencyWithoutLimits) {
  TMaskedEdit e;
  EXPECT_EQ(e.EditType(), edtCurrency);
  EXPECT_EQ(e.WholeLength(), 0);
  EXPECT_EQ(e.FractionalLength(), 0);
  EXPECT_TRUE(e.text().isEmpty());
}

TEST(MaskedEdit, NewKindAppliesFromTheNextChange) {
  Shown<TMaskedEdit> e;
  e->SetEditType(edtNone);
  Play(e.get(), "ab");
  e->SetEditType(edtDigital);
  EXPECT_EQ(e->text(), "ab");
  // The old kind would have taken this letter; as digits only, "abc" is judged whole and put back
  // to "ab".
  Play(e.get(), "<PASTE:c>");
  EXPECT_EQ(e->text(), "ab");
}

TEST(MaskedEdit, Text1251IsTheBoundary) {
  Shown<TMaskedEdit> e;
  e->SetEditType(edtChar);
  // Text set from code arrives in one piece and fires one event for four characters, unlike
  // typing.
  e->SetText1251("\xC0\xED\xED\xE0");  // "Анна" in 1251
  EXPECT_EQ(e->text(), QString::fromUtf8("Анна"));
  EXPECT_EQ(e.events, 1);
  Play(e.get(), "-Ё");
  EXPECT_EQ(e->Text1251(), "\xC0\xED\xED\xE0-\xA8");
}

// Half a surrogate pair is no character at all; it must not reach the
// declaration as "?".
TEST(MaskedEdit, LoneSurrogateIsRefused) {
  Shown<TMaskedEdit> e;
  e->SetEditType(edtNone);
  Play(e.get(), "ab");
  e.events = 0;
  // The half pair is appended as a QChar because UTF-8, from which the other tests build their
  // scripts, has no valid form for it.
  e->setText(QStringLiteral("ab") + QChar(0xD800));
  EXPECT_EQ(e->text(), "ab");
  EXPECT_EQ(e->Text1251(), "ab");
  EXPECT_EQ(e.events, 0);
}

TEST(MaskedEdit, CutAndUndoAreJudged) {
  Shown<TMaskedEdit> e;
  e->SetEditType(edtChar);
  e->SetWholeLength(4);
  Play(e.get(), "abcd<SELALL>");
  e->cut();
  EXPECT_EQ(e->text(), "");
  // Four typed letters and one cut.
  EXPECT_EQ(e.events, 5);
  e->undo();
  EXPECT_EQ(e->text(), "abcd");
  EXPECT_EQ(e.events, 6);
  // No new select-all is needed, since the undo brought the selection back with the text; this cut
  // is the seventh event.
  e->cut();
  // An undo that the rules no longer allow is itself undone.
  e->SetWholeLength(2);
  // The undo would bring back four characters against a limit of 2, so the field stays empty and
  // no event is added.
  e->undo();
  EXPECT_EQ(e->text(), "");
  EXPECT_EQ(e.events, 7);
}

TEST(MaskedEdit, EnterGoesOnToTheDialog) {
  QDialog dialog;
  auto* edit = new TMaskedEdit(&dialog);
  auto* ok = new QPushButton("OK", &dialog);
  // Enter presses the default button only if the edit passes the key on, so a click count of 1
  // shows that it was neither swallowed nor handled twice.
  ok->setDefault(true);
  int clicks = 0;
  QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
  dialog.show();
  edit->setFocus();
  // The edit keeps its starting kind, currency without limits, which accepts these digits.
  Play(edit, "12<ENTER>");
  EXPECT_EQ(edit->text(), "12");
  EXPECT_EQ(clicks, 1);
}

}  // namespace
