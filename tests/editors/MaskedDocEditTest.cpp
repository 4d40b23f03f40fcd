#include "editors/MaskedDocEdit.h"

#include <gtest/gtest.h>

#include "editors/EditorTestSupport.h"

namespace {

using editors_test::Play;
using editors_test::Shown;

struct DocCase {
  const char* name;
  TDocumentMaskEnum mask;
  const char* setup;  // played before counting events
  const char* keys;
  const char* text;
  int events;         // -1: not checked
};

void PrintTo(const DocCase& c, std::ostream* os) { *os << c.name; }

class DocEditCases : public ::testing::TestWithParam<DocCase> {};

TEST_P(DocEditCases, KeysGiveText) {
  const DocCase& c = GetParam();
  Shown<TMaskedDocEdit> e;
  e->SetEditType(c.mask);
  Play(e.get(), QString::fromUtf8(c.setup));
  e.events = 0;
  Play(e.get(), QString::fromUtf8(c.keys));
  EXPECT_EQ(e->text(), QString::fromUtf8(c.text));
  if (c.events >= 0) { EXPECT_EQ(e.events, c.events); }
}

INSTANTIATE_TEST_SUITE_P(RomanSeries, DocEditCases, ::testing::Values(
  // Twelve characters and the blank the editor puts in.
  DocCase{"LookAlikesAndAutomaticBlank", edtR_BB, "", "x1у-аб123456", "XIV-АБ 123456", 13},
  DocCase{"IIIIStopsAtIII", edtR_BB, "", "IIII", "III", 3},
  DocCase{"VXStopsAtV", edtR_BB, "", "VX", "V", 1},
  DocCase{"CyrillicLookAlikes", edtR_BB, "", "сХЛу", "CXLV", 4},
  DocCase{"OnlyRomanLettersInRomanPart", edtR_BB, "", "2MDАx", "X", 1},
  DocCase{"NineCharactersAtMost", edtR_BB, "", "CCCCCCCCCC", "CCCCCCCCC", 9},
  DocCase{"DashFirstLeavesEmptyRomanPart", edtR_BB, "", "-", "-", 1},
  DocCase{"SecondDashRefused", edtR_BB, "", "X--<HOME>-", "X-", 2},
  DocCase{"DashMidRomanJudgedAsWhole", edtR_BB, "", "XIV<LEFT><LEFT>-", "XIV", 3},
  DocCase{"AfterDashOnlyCapitalsAndDigits", edtR_BB, "", "I-zАz", "I-А", 3},
  DocCase{"ThreeCapitalsRefused", edtR_BB, "", "I-АБВ1", "I-АБ 1", -1},
  DocCase{"SeventhDigitRefused", edtR_BB, "", "I-АБ1234567", "I-АБ 123456", -1},
  DocCase{"RomanPartEditedBeforeDash", edtR_BB, "", "V-АБ1<HOME>X", "XV-АБ 1", -1},
  DocCase{"PastedLowerCaseRaised", edtR_BB, "", "<PASTE:xiv-аб 123456>", "XIV-АБ 123456", 1},
  DocCase{"PastedLookAlikesReplaced", edtR_BB, "", "<PASTE:Х1У-аб 12>", "XIV-АБ 12", 1},
  DocCase{"InputMethodLookAlikes", edtR_BB, "", "<IME:хiv>", "XIV", 3},
  DocCase{"InputMethodCorrectionLookAlike", edtR_BB, "XI", "<IMEFIX:у>", "XV", 2},
  DocCase{"PastedNonCanonicalUndone", edtR_BB, "X", "<SELALL><PASTE:IIII>", "X", 0},
  DocCase{"PastedRaisedButNonCanonicalUndone", edtR_BB, "X", "<SELALL><PASTE:iiii>", "X", 0},
  DocCase{"RaisingKeepsTheCaret", edtR_BB, "XV", "<HOME><PASTE:х>X", "XXXV", 2},
  DocCase{"PastedBadRestUndone", edtR_BB, "X", "<SELALL><PASTE:XIV-АБВ 1>", "X", 0},
  DocCase{"LookAlikesOnlyInRomanPart", edtR_BB, "X", "<SELALL><PASTE:I-СХ 1>", "I-СХ 1", 1},
  DocCase{"PasteOfTheSameTextFiresNothing", edtR_BB, "XIV", "<SELALL><PASTE:xiv>", "XIV", 0}
));

// edt99_ groups digits as 2, 2 and 6, so ten digits and two automatic blanks fire 12 events; edt99
// groups them as 2 and 7, giving 9 + 1 = 10. Blanks are put in only for typed digits: a pasted
// "123" is undone, not spaced.
INSTANTIATE_TEST_SUITE_P(DigitSeries, DocEditCases, ::testing::Values(
  DocCase{"TenDigitsGiveTwoGroupsAndSix", edt99_, "", "1234567890", "12 34 567890", 12},
  DocCase{"EleventhDigitRefused", edt99_, "1234567890", "1", "12 34 567890", 0},
  DocCase{"TypedBlankTakesThePlaceOfAutomatic", edt99_, "", "12 34 5", "12 34 5", 7},
  DocCase{"PastedShapeAccepted", edt99_, "", "<PASTE:12 34 567890>", "12 34 567890", 1},
  DocCase{"PastedThirdGroupTooLongUndone", edt99_, "", "<PASTE:12 34 5678901>", "", 0},
  DocCase{"PastedMiddleGroupTooLongUndone", edt99_, "", "<PASTE:12 345>", "", 0},
  DocCase{"NineDigitsGiveTwoAndSeven", edt99, "", "123456789", "12 3456789", 10},
  DocCase{"TenthDigitRefused", edt99, "123456789", "0", "12 3456789", 0},
  DocCase{"LettersRefused", edt99, "", "1a2", "12", 2},
  DocCase{"PastedLetterUndone", edt99, "12", "<PASTE: 3x>", "12", 0},
  DocCase{"ThreeDigitsWithoutBlankUndone", edt99, "", "<PASTE:123>", "", 0}
));

// edtBB takes two capitals, a blank and up to six digits; edtBB0 takes a seventh, so of "78" only
// the 7 fires an event. Pasted letters are raised before the whole is judged.
INSTANTIATE_TEST_SUITE_P(LetterSeries, DocEditCases, ::testing::Values(
  DocCase{"LowerCaseRaisedAndBlankInserted", edtBB, "", "аб123456", "АБ 123456", 9},
  DocCase{"CapitalTakenUnchanged", edtBB, "", "А", "А", 1},
  DocCase{"DigitFirstRefused", edtBB, "", "1", "", 0},
  DocCase{"LatinRefused", edtBB, "", "AB", "", 0},
  DocCase{"SeventhDigitRefused", edtBB, "АБ 123456", "7", "АБ 123456", 0},
  DocCase{"SeventhDigitTakenByBB0", edtBB0, "АБ 123456", "78", "АБ 1234567", 1},
  DocCase{"PastedLowerCaseRaised", edtBB0, "", "<PASTE:жз 1234567>", "ЖЗ 1234567", 1},
  DocCase{"PastedRaisedButTooLongUndone", edtBB, "", "<PASTE:аб 1234567>", "", 0},
  DocCase{"PastedLetterAfterBlankUndone", edtBB, "", "<PASTE:АБ 12В>", "", 0}
));

// The limits are 14 characters for edtNone2 and 20 for edtNone1. A full field still lets Backspace
// through, since the limit stops only additions.
INSTANTIATE_TEST_SUITE_P(AnyText, DocEditCases, ::testing::Values(
  DocCase{"FifteenthCharacterRefused", edtNone2, "", "abcdefghijklmnO", "abcdefghijklmn", 14},
  DocCase{"PastedFifteenUndone", edtNone2, "a", "<SELALL><PASTE:abcdefghijklmno>", "a", 0},
  DocCase{"BackspaceInFullField", edtNone2, "abcdefghijklmn", "<BS>", "abcdefghijklm", 1},
  DocCase{"TwentyCharactersForNone1", edtNone1, "", "abcdefghijklmnopqrstu", "abcdefghijklmnopqrst", 20},
  DocCase{"CharacterOutside1251Refused", edtNone1, "", "№ 1中", "№ 1", 3},
  DocCase{"PasteOutside1251Undone", edtNone1, "a", "<PASTE:中>", "a", 0},
  DocCase{"EnterIgnored", edtNone1, "a", "<ENTER>", "a", 0}
));

// Ё is a letter like the others: raised, taken as a capital.
INSTANTIATE_TEST_SUITE_P(Yo, DocEditCases, ::testing::Values(
  DocCase{"LowerYoRaised", edtBB, "", "ёж12", "ЁЖ 12", 5},
  DocCase{"CapitalYoTaken", edtBB0, "", "Ё", "Ё", 1},
  DocCase{"YoAfterTheRomanPart", edtR_BB, "", "I-ёж1", "I-ЁЖ 1", -1},
  DocCase{"PastedYoRaised", edtBB, "", "<PASTE:ёж 123>", "ЁЖ 123", 1}
));

// A full box selected as Tab selects it takes what is typed over the selection.
INSTANTIATE_TEST_SUITE_P(OverSelection, DocEditCases, ::testing::Values(
  DocCase{"FullPassportTypedOver", edt99_, "1234567890", "<SELALL>5", "5", 1},
  DocCase{"FullSeriesTypedOverPutsTheBlankIn", edt99, "123456789", "<SEL:2,8>5", "12 5", -1},
  DocCase{"FullAnyTextTypedOver", edtNone2, "abcdefghijklmn", "<SELALL>x", "x", 1},
  DocCase{"RefusedCharacterKeepsTheText", edtBB, "АБ 123456", "<SELALL>1", "АБ 123456", 0},
  DocCase{"LetterSeriesTypedOver", edtBB, "АБ 123456", "<SEL:0,2>вг", "ВГ 123456", 2}
));

TEST(MaskedDocEdit, StartsEmptyWithAnyText) {
  TMaskedDocEdit e;
  EXPECT_EQ(e.EditType(), edtNone1);
  EXPECT_TRUE(e.text().isEmpty());
}

TEST(MaskedDocEdit, NewMaskAppliesFromTheNextChange) {
  Shown<TMaskedDocEdit> e;
  Play(e.get(), "abc");
  e->SetEditType(edt99);
  EXPECT_EQ(e->text(), "abc");
  // Backspace would leave "ab", which edt99 does not allow either, so the deletion is undone.
  // Clearing works because an empty text fits the mask.
  Play(e.get(), "<BS>");
  EXPECT_EQ(e->text(), "abc");
  e->clear();
  Play(e.get(), "123");
  EXPECT_EQ(e->text(), "12 3");
}

TEST(MaskedDocEdit, ReadOnlyBoxTakesNoTypedText) {
  Shown<TMaskedDocEdit> e;
  e->SetEditType(edt99);
  Play(e.get(), "12");
  e->setReadOnly(true);
  e.events = 0;
  // Without the read-only flag the mask would accept either digit, as "12 3" or "12 4", so it is
  // the flag that keeps them out.
  Play(e.get(), "3<IME:4>");
  EXPECT_EQ(e->text(), "12");
  EXPECT_EQ(e.events, 0);
}

TEST(MaskedDocEdit, PastedSeriesStoredAs1251) {
  Shown<TMaskedDocEdit> e;
  e->SetEditType(edtR_BB);
  Play(e.get(), "<PASTE:xiv-аб 123456>");
  // 0xC0 and 0xC1 are А and Б in 1251. The blank also ends the second escape, which would
  // otherwise swallow the digits after it.
  EXPECT_EQ(e->Text1251(), "XIV-\xC0\xC1 123456");
}

struct RomanCase {
  unsigned value;
  const char* roman;
};

TEST(Roman, IntToRomanAndBack) {
  // C is the largest letter, so 400 is CCCC and 900 is nine Cs. Below that the usual subtractive
  // pairs hold: 94 is XC + IV. Zero and the empty string stand for each other, and the empty
  // string counts as canonical.
  const RomanCase cases[] = {{0, ""},       {1, "I"},        {4, "IV"},   {9, "IX"},   {14, "XIV"},
                             {40, "XL"},    {49, "XLIX"},    {50, "L"},   {89, "LXXXIX"},
                             {94, "XCIV"},  {399, "CCCXCIX"}, {400, "CCCC"}, {900, "CCCCCCCCC"}};
  for (const RomanCase& c : cases) {
    EXPECT_EQ(TMaskedDocEdit::IntToRoman(c.value), c.roman) << c.value;
    EXPECT_EQ(TMaskedDocEdit::RomanToInt(c.roman), c.value) << c.roman;
    EXPECT_TRUE(TMaskedDocEdit::IsCanonicalRoman(c.roman)) << c.roman;
  }
}

TEST(Roman, NonCanonicalForms) {
  // RomanToInt still gives a number for malformed input, so its result alone does not prove a
  // numeral valid. A smaller letter before a larger one is subtracted: VX is 10 - 5 = 5, and VIV
  // is 5 + 4 = 9, whose canonical form is IX. Other characters add nothing.
  const RomanCase cases[] = {{4, "IIII"}, {5, "VX"}, {99, "IC"}, {9, "VIV"}, {1, "I "}, {0, "АБ"}};
  for (const RomanCase& c : cases) {
    EXPECT_EQ(TMaskedDocEdit::RomanToInt(c.roman), c.value) << c.roman;
    EXPECT_FALSE(TMaskedDocEdit::IsCanonicalRoman(c.roman)) << c.roman;
  }
}

}  // namespace
