#pragma once
#include "editors/FilteredEdit.h"

#include <string>
#include <string_view>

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

// Edit box for the series and number of an identity document. It keeps the
// text in the shape of its mask while the user types: look-alike characters
// become Roman letters, letters become capitals, the blanks between the
// groups are put in automatically, and what does not fit is refused.
// "Capital" means a Cyrillic capital of code page 1251, "А" to "Я".
class TMaskedDocEdit : public TFilteredEdit {
  Q_OBJECT
public:
  explicit TMaskedDocEdit(QWidget* parent = nullptr);

  // Takes effect from the next change; the current text is not re-examined.
  TDocumentMaskEnum EditType() const { return FEditType; }
  void SetEditType(TDocumentMaskEnum type) { FEditType = type; }

  // C 100, L 50, X 10, V 5, I 1, anything else 0; a smaller value before a
  // larger one counts as their difference.
  static unsigned RomanToInt(std::string_view text);
  // Hundreds as that many C (400 is CCCC), then the usual tens and units.
  static std::string IntToRoman(unsigned value);
  // Whether IntToRoman(RomanToInt(part)) gives the part back; "" is canonical.
  static bool IsCanonicalRoman(std::string_view part);

protected:
  std::optional<char> TypedCharacter(char ch) override;
  void TextChanged() override;

private:
  std::optional<char> TypedRomanSeries(char ch);
  std::optional<char> TypedDigitSeries(char ch);
  std::optional<char> TypedLetterSeries(char ch);
  // Puts a blank in at `at` and the caret at `caret` (a change like any other).
  void InsertBlank(int at, int caret);
  bool IsAcceptable(std::string& text);
  void PutBack(const QString& text);

  TDocumentMaskEnum FEditType = edtNone1;
  QString FLastText;
  bool FReverting = false;
};
