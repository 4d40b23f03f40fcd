#pragma once
#include <QString>

#include <cstdint>
#include <string>

#include "model/Money.h"

class QLineEdit;
class QWidget;
class TFilteredEdit;
class TMaskedEdit;
class TRadioGroup;

// Declaration values shown in boxes and stored back from them.
//
// A file made elsewhere may hold what a box cannot show: a text longer than
// the box takes, characters the box refuses, an amount with more decimals, a
// choice past the last item. The box then shows what it can, and as long as
// it still shows that, storing gives the declaration's own value back: a page
// opened and left untouched changes nothing.
namespace page_fields {

// An amount in its display form: shortest decimals, "." as separator, "0".
QString AmountText(Money value);
// A box's amount; an empty box is 0.
Money AmountOf(const QString& text);

// Shows a text in a box whatever the box's rules: for the boxes that only
// show the selected entry and are never typed into.
void ShowExactly(TMaskedEdit* box, const QString& text);

// Puts a text into the box as far as the box takes it, and returns what it shows.
QString ShowText(QLineEdit* box, const QString& text);

// Sets the box's width for `chars` typical characters.
void SetWidthInChars(QWidget* box, int chars);

// Moves a dialog about to show to the middle of the screen its owner is on.
void CentreOnScreen(QWidget* window);

}  // namespace page_fields

// A declaration text shown in a box.
class TKeptText {
public:
  void Show(QLineEdit* box, const std::string& bytes);
  // Shows the text as it is, whatever the box's rules.
  void ShowAsIs(TFilteredEdit* box, const std::string& bytes);
  // The declaration's own text while the box shows what it was given.
  std::string Value() const;
  bool Changed() const;

private:
  QLineEdit* FBox = nullptr;
  std::string FOriginal;
  QString FShown;
};

// An amount shown in a box exactly as the declaration holds it, also where
// the box would not take it typed (kopecks in a whole-rouble box, a fourth
// decimal in a two-decimal box); edits then follow the box's rules.
class TKeptAmount {
public:
  void Show(TMaskedEdit* box, Money value);
  Money Value() const;
  bool Changed() const;

private:
  TMaskedEdit* FBox = nullptr;
  Money FOriginal;
  QString FShown;
};

// An integer code shown in a box as it is.
class TKeptCode {
public:
  void Show(TMaskedEdit* box, std::int32_t value);
  // An edited empty box is 0.
  std::int32_t Value() const;

private:
  TMaskedEdit* FBox = nullptr;
  std::int32_t FOriginal = 0;
  QString FShown;
};

// A choice stored as the position of the checked item. A stored position
// past the last item shows as the last one.
class TKeptChoice {
public:
  void Show(TRadioGroup* group, std::uint16_t value);
  std::uint16_t Value() const;

private:
  TRadioGroup* FGroup = nullptr;
  std::uint16_t FOriginal = 0;
  int FShown = -1;
};
