/*
 * Moves declaration values into controls and back without losing what a control cannot display. In
 * Show, a kept value remembers the control, the original value and what the control really showed
 * afterwards. Value compares the control's present content with that and returns the original
 * while they match, reading the control only after a difference. The controls are held by plain
 * pointer, so they must outlive the calls to Value.
 */
#include "pages/PageFields.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include "qtsupport/Text1251.h"
#include "editors/MaskedDocEdit.h"
#include "editors/MaskedEdit.h"
#include "pages/RadioGroup.h"

namespace page_fields {

QString AmountText(Money value) { return QString::fromStdString(value.ToString()); }

Money AmountOf(const QString& text) {
  const std::string s = text.trimmed().toStdString();
  if (s.empty()) return Money();
  // The editors hold nothing else but a number.
  return Money::Parse(s).value_or(Money());
}

void ShowExactly(TMaskedEdit* box, const QString& text) {
  const auto kind = box->EditType();
  const auto whole = box->WholeLength();
  const auto fraction = box->FractionalLength();
  // The box's kind and lengths are lifted so that they cannot refuse or cut the text; the saved
  // rules go back once the text is in.
  box->SetEditType(edtNone);
  box->SetWholeLength(0);
  box->SetFractionalLength(0);
  box->setText(text);
  box->SetEditType(kind);
  box->SetWholeLength(whole);
  box->SetFractionalLength(fraction);
}

namespace {

// Most characters a box takes, 0 for no limit of its own.
int LengthLimit(const QLineEdit* box) {
  // A currency box's whole length counts only the digits before the point, so it cannot serve as a
  // limit on the whole text.
  if (auto* m = qobject_cast<const TMaskedEdit*>(box)) return m->EditType() == edtCurrency ? 0 : m->WholeLength();
  if (auto* d = qobject_cast<const TMaskedDocEdit*>(box)) {
    if (d->EditType() == edtNone1) return 20;
    if (d->EditType() == edtNone2) return 14;
  }
  return 0;
}

}  // namespace

QString ShowText(QLineEdit* box, const QString& text) {
  box->clear();
  box->setText(text);
  const int limit = LengthLimit(box);
  // A box may refuse an overlong text outright: with a limit of 4, a refused "12345" is tried
  // again as "1234".
  if (box->text() != text && limit > 0 && text.size() > limit) box->setText(text.left(limit));
  return box->text();
}

void SetWidthInChars(QWidget* box, int chars) {
  const QFontMetrics fm(box->font());
  QStyleOptionFrame option;
  option.initFrom(box);
  const int text = fm.horizontalAdvance(QLatin1Char('0')) * chars + 8;
  box->setFixedWidth(box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, fm.height()), box).width());
}

void CentreOnScreen(QWidget* window) {
  const QWidget* owner = window->parentWidget();
  QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

}  // namespace page_fields

using namespace page_fields;

void TKeptText::Show(QLineEdit* box, const std::string& bytes) {
  FBox = box;
  FOriginal = bytes;
  FShown = ShowText(box, text1251::From1251(bytes));
}

void TKeptText::ShowAsIs(TFilteredEdit* box, const std::string& bytes) {
  FBox = box;
  FOriginal = bytes;
  box->SetTextAsIs(text1251::From1251(bytes));
  FShown = box->text();
}

bool TKeptText::Changed() const { return FBox && FBox->text() != FShown; }

std::string TKeptText::Value() const {
  if (!Changed()) return FOriginal;
  // The boxes hold only what Windows-1251 has.
  return text1251::To1251(FBox->text()).value_or(FOriginal);
}

void TKeptAmount::Show(TMaskedEdit* box, Money value) {
  FBox = box;
  FOriginal = value;
  // The declaration's value as it is, also where the box would not take it
  // typed: kopecks in a whole-rouble box, a fourth decimal, a rate of 12.5.
  ShowExactly(box, AmountText(value));
  FShown = box->text();
}

bool TKeptAmount::Changed() const { return FBox && FBox->text() != FShown; }

Money TKeptAmount::Value() const { return Changed() ? AmountOf(FBox->text()) : FOriginal; }

void TKeptCode::Show(TMaskedEdit* box, std::int32_t value) {
  FBox = box;
  FOriginal = value;
  ShowExactly(box, QString::number(value));
  FShown = box->text();
}

std::int32_t TKeptCode::Value() const {
  if (!FBox || FBox->text() == FShown) return FOriginal;
  bool ok = false;
  const int v = FBox->text().trimmed().toInt(&ok);
  // An edited text that is no number gives 0, not the original; so does a number beyond the range
  // of int.
  return ok ? v : 0;
}

void TKeptChoice::Show(TRadioGroup* group, std::uint16_t value) {
  FGroup = group;
  FOriginal = value;
  // With 4 items a stored 9 shows as item 3. While item 3 stays checked, Value still returns 9;
  // checking item 1 makes it return 1.
  FShown = std::min<int>(value, group->Count() - 1);
  group->SetItemIndex(FShown);
}

std::uint16_t TKeptChoice::Value() const {
  if (!FGroup || FGroup->ItemIndex() == FShown || FGroup->ItemIndex() < 0) return FOriginal;
  return static_cast<std::uint16_t>(FGroup->ItemIndex());
}
