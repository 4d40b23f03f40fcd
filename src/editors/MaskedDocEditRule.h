#pragma once
#include "editors/TextRule.h"

// Shapes of an identity document's series and number.
enum TDocumentMaskEnum {
  edtR_BB,   // Roman numeral, "-", two capitals, blank, six digits: XIV-АБ 123456
  edt99,     // two digits, blank, up to seven digits
  edt99_,    // two digits, blank, two digits, blank, six digits
  edtBB,     // two capitals, blank, up to six digits
  edtBB0,    // two capitals, blank, up to seven digits
  edtNone1,  // any text of up to 20 characters
  edtNone2,  // any text of up to 14 characters
};

// The rules of TMaskedDocEdit. They keep the text in the shape of its mask
// while the user types: look-alike characters become Roman letters, letters
// become capitals, the blanks between the groups go in automatically, and
// what does not fit is refused. "Capital" means a Cyrillic capital of code
// page 1251, "А" to "Я" or "Ё".
class TMaskedDocEditRule : public TTextRule {
public:
  // Takes effect from the next change; the current text is not re-examined.
  TDocumentMaskEnum EditType = edtNone1;

  // C 100, L 50, X 10, V 5, I 1, anything else 0; a smaller value before a
  // larger one counts as their difference.
  static unsigned RomanToInt(std::string_view text);
  // Hundreds as that many C (400 is CCCC), then the usual tens and units.
  static std::string IntToRoman(unsigned value);
  // Whether IntToRoman(RomanToInt(part)) gives the part back; "" is canonical.
  static bool IsCanonicalRoman(std::string_view part);

protected:
  TTyped1251 TypedCharacter(const std::string& text, std::size_t caret, char ch) const override;
  TJudgedText JudgeChange(const std::optional<std::string>& text, std::size_t caret,
                          std::size_t caretBefore) const override;

private:
  TTyped1251 TypedRomanSeries(std::string text, std::size_t caret, char ch) const;
  TTyped1251 TypedDigitSeries(std::string text, std::size_t caret, char ch) const;
  TTyped1251 TypedLetterSeries(std::string text, std::size_t caret, char ch) const;
  // The text with letters raised and look-alikes replaced as the mask asks,
  // when it then fits the mask.
  std::optional<std::string> Normalised(const std::string& text) const;
};
