#pragma once
#include "editors/FilteredEdit.h"

#include <QColor>
#include <QString>

// Edit box for one date dd.mm.yyyy over the fixed mask "  .  .    ". Digits
// are typed over the mask positions, the caret steps over the points, and
// backspace and Delete blank a digit. The text colour tells the state: black
// for a valid date within [minDate, maxDate], blue for a valid date outside
// it, red for anything else. A finished text is never refused, only marked.
//
// The change event fires after every change, once the colour and SDate are
// up to date; a keystroke that makes the editor rewrite the text fires it
// twice (once for the rewrite, once for the keystroke).
class TkvDEdit : public TFilteredEdit {
  Q_OBJECT
public:
  static const QString kEmptyMask;  // "  .  .    "

  explicit TkvDEdit(QWidget* parent = nullptr);

  // Bounds written dd.mm.yyyy; read at every change, so a new bound takes
  // effect at the next change (or Recheck).
  const QString& minDate() const { return FMinDate; }
  void SetMinDate(const QString& date) { FMinDate = date; }
  const QString& maxDate() const { return FMaxDate; }
  void SetMaxDate(const QString& date) { FMaxDate = date; }

  // The text when it is a valid date within the bounds, otherwise the empty mask.
  const QString& SDate() const { return FSDate; }
  // The text is a valid date within the bounds and has no blank.
  bool IsCorr() const { return FIsCorr; }
  // Black, blue or red, as set by the last change.
  QColor TextColor() const;

  // Judges the current text again against the bounds without changing it,
  // and fires the change event.
  void Recheck();

protected:
  std::optional<char> TypedCharacter(char ch) override;
  void TextChanged() override;

private:
  void Validate();
  void SetTextColor(const QColor& color);

  QString FMinDate = QStringLiteral("01.01.1900");
  QString FMaxDate = QStringLiteral("01.01.2002");
  QString FSDate = kEmptyMask;
  bool FIsCorr = false;
  QString FLastText = kEmptyMask;
};
