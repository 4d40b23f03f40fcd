#pragma once
#include "editors/FilteredEdit.h"
#include "editors/kvDEditRule.h"

#include <QColor>
#include <QString>

class QFocusEvent;
class QMouseEvent;

// Edit box for one date dd.mm.yyyy over the fixed mask "  .  .    "
// (TkvDEditRule). Digits are typed over the mask positions, the caret steps
// over the points, and backspace and Delete blank a digit; the two points
// stay where they are whatever is typed or pasted. The text colour tells the
// state: black for a valid date within [minDate, maxDate], blue for a valid
// date outside it, red for anything else. A finished text is never refused,
// only marked.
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
  QString minDate() const { return QString::fromStdString(FRule.MinDate); }
  void SetMinDate(const QString& date) { FRule.MinDate = date.toStdString(); }
  QString maxDate() const { return QString::fromStdString(FRule.MaxDate); }
  void SetMaxDate(const QString& date) { FRule.MaxDate = date.toStdString(); }

  // The text when it is a valid date within the bounds, otherwise the empty mask.
  QString SDate() const { return QString::fromStdString(FRule.SDate()); }
  // The text is a valid date within the bounds and has no blank.
  bool IsCorr() const { return FRule.IsCorr(); }
  // Black, blue or red, as set by the last change.
  QColor TextColor() const;

  // Judges the current text again against the bounds without changing it,
  // and fires the change event.
  void Recheck();

protected:
  TTextRule& Rule() override { return FRule; }
  void Settled() override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

private:
  // An empty box takes typing only from its start: a caret anywhere else
  // would type over nothing.
  void CaretToStartWhenEmpty();

  TkvDEditRule FRule;
};
