#pragma once
#include "editors/FilteredEdit.h"
#include "editors/MaskedDocEditRule.h"

#include <string>
#include <string_view>

// Edit box for the series and number of an identity document. It keeps the
// text in the shape of its mask while the user types (TMaskedDocEditRule):
// look-alike characters become Roman letters, letters become capitals, the
// blanks between the groups are put in automatically, and what does not fit
// is refused.
class TMaskedDocEdit : public TFilteredEdit {
  Q_OBJECT
public:
  explicit TMaskedDocEdit(QWidget* parent = nullptr);

  // Takes effect from the next change; the current text is not re-examined.
  TDocumentMaskEnum EditType() const { return FRule.EditType; }
  void SetEditType(TDocumentMaskEnum type) { FRule.EditType = type; }

  static unsigned RomanToInt(std::string_view text) { return TMaskedDocEditRule::RomanToInt(text); }
  static std::string IntToRoman(unsigned value) { return TMaskedDocEditRule::IntToRoman(value); }
  static bool IsCanonicalRoman(std::string_view part) { return TMaskedDocEditRule::IsCanonicalRoman(part); }

protected:
  TTextRule& Rule() override { return FRule; }

private:
  TMaskedDocEditRule FRule;
};
