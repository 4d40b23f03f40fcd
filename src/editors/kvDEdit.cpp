#include "editors/kvDEdit.h"

#include "model/Date.h"

#include <QPalette>

#include <optional>

namespace {

const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

constexpr int kDateLength = 10;

std::optional<TDate> ParseText(const QString& text) {
  const auto bytes = TFilteredEdit::To1251(text);
  if (!bytes) return std::nullopt;
  return ParseDate(*bytes);
}

}  // namespace

const QString TkvDEdit::kEmptyMask = QStringLiteral("  .  .    ");

TkvDEdit::TkvDEdit(QWidget* parent) : TFilteredEdit(parent) {
  SetTextColor(kBlack);
  // The starting mask is put in as it is: no change has happened yet.
  RewriteSilently(FSDate);
}

QColor TkvDEdit::TextColor() const { return palette().color(QPalette::Text); }

void TkvDEdit::SetTextColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Text, color);
  setPalette(p);
}

std::optional<char> TkvDEdit::TypedCharacter(char ch) {
  if (ch < '0' || ch > '9') return std::nullopt;
  return ch;
}

void TkvDEdit::TextChanged() {
  FIsCorr = false;
  const QString t = text();
  const QString last = FLastText;
  const int c = cursorPosition();
  // A nested pass only validates, so a rewrite can never loop (even if a
  // maxLength below 10 cut the text short).
  if (ChangeDepth() == 1) {
    if (!To1251(t)) {
      PutText(last, CaretBeforeChange());
    } else if (t.isEmpty()) {
      PutText(kEmptyMask, 0);
    } else if (t.size() == kDateLength - 1) {
      // One character went: put a blank, or the point, back in its place.
      QString s = t;
      if (c == 0) s.prepend(QLatin1Char(' '));
      else if (c == 2) s.insert(2, QLatin1Char('.'));
      else if (c == 5) s.insert(5, QLatin1Char('.'));
      else s.insert(c, QLatin1Char(' '));
      PutText(s, c);
    } else if (t.size() == kDateLength + 1) {
      // One digit went in before the caret: it overwrites the mask position,
      // stepping over a point.
      if (c == 0) {
        PutText(last, 0);
      } else if (c == 3) {
        PutText(last.left(3) + t[2] + last.mid(4), 4);
      } else if (c == 6) {
        PutText(last.left(6) + t[5] + last.mid(7), 7);
      } else if (c == kDateLength + 1) {
        PutText(last, kDateLength);
      } else {
        PutText(last.left(c - 1) + t[c - 1] + last.mid(c), c);
      }
    } else if (t.size() != kDateLength) {
      PutText(last, CaretBeforeChange());
    }
  }
  Validate();
}

void TkvDEdit::Recheck() {
  FIsCorr = false;
  Validate();
}

void TkvDEdit::Validate() {
  FLastText = text();
  const auto date = ParseText(FLastText);
  const auto lo = ParseText(FMinDate);
  const auto hi = ParseText(FMaxDate);
  QColor color = kRed;
  if (date && lo && hi) {
    if (*lo <= *date && *date <= *hi) {
      FIsCorr = true;
      color = kBlack;
    } else {
      color = kBlue;
    }
  }
  if (FLastText.contains(QLatin1Char(' '))) {
    FIsCorr = false;
    color = kRed;
  }
  SetTextColor(color);
  FSDate = color == kBlack ? FLastText : kEmptyMask;
  emit Change();
}
