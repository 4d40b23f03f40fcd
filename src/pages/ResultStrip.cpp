#include "pages/ResultStrip.h"

#include <QLabel>

#include <algorithm>

#include "calc/MyRound1.h"
#include "model/DeclClass.h"

namespace {

constexpr int kMarginX = 4, kMarginY = 2, kGap = 12, kLeastGap = 5;

QLabel* Named(const char* name, QFrame* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  // Plain labels, not selectable ones: a selectable label lays its text out
  // as a document, several times the cost of an update of the strip.
  l->setTextFormat(Qt::PlainText);
  return l;
}

}  // namespace

TResultStrip::TResultStrip(bool langEnglish, QWidget* parent) : QFrame(parent), LangEnglish(langEnglish) {
  setObjectName(QStringLiteral("ResultStrip"));
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  LbIncome = Named("LbIncome", this);
  LbTax = Named("LbTax", this);
  LbWithheld = Named("LbWithheld", this);
  LbAdvance = Named("LbAdvance", this);
  LbBalance = Named("LbBalance", this);
  LbTooLarge = Named("LbTooLarge", this);
  QFont bold = LbBalance->font();
  bold.setBold(true);
  LbBalance->setFont(bold);
  LbTooLarge->setFont(bold);
  // The figures a little smaller than the page's text, so that figures of
  // seven digits and the bottom line share one line at the smallest window.
  for (QLabel* l : {LbIncome, LbTax, LbWithheld, LbAdvance}) {
    QFont small = l->font();
    small.setPointSizeF(std::max(7.0, small.pointSizeF() * 0.9));
    l->setFont(small);
  }
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  SetTexts();
}

// The page has one line of room to spare at the smallest window, so the
// figures stand in one line; only figures too long for it (the largest
// amounts, the message of a total beyond the limit) take more lines. The
// bottom line always ends at the right.
int TResultStrip::Arrange(int width, bool place) const {
  const int frame = frameWidth();
  const int right = width - frame - kMarginX;
  const int left = frame + kMarginX;
  // Narrower gaps before a second line.
  const auto labels = Labels();
  std::array<QSize, labels.size()> sizes;
  int widths = 0, count = 0;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i]->isHidden()) continue;
    sizes[i] = labels[i]->sizeHint();
    widths += sizes[i].width();
    ++count;
  }
  int gap = kGap;
  if (count > 1 && left + widths + (count - 1) * kGap > right)
    gap = std::max(kLeastGap, (right - left - widths) / (count - 1));
  int x = left, y = frame + kMarginY, lineHeight = 0;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    QLabel* l = labels[i];
    if (l->isHidden()) continue;
    const QSize size = sizes[i];
    if (x > left && x + size.width() > right) {
      x = left;
      y += lineHeight;
      lineHeight = 0;
    }
    int at = x;
    // The bottom line, or the message standing for it, ends at the right.
    if (l == LbBalance || (l == LbTooLarge && LbBalance->isHidden())) at = std::max(x, right - size.width());
    lineHeight = std::max(lineHeight, size.height());
    if (place) l->setGeometry(at, y, std::min(size.width(), right - at), size.height());
    x = at + size.width() + gap;
  }
  return y + lineHeight + kMarginY + frame;
}

QSize TResultStrip::sizeHint() const {
  int width = 2 * (frameWidth() + kMarginX) - kGap;
  for (QLabel* l : Labels())
    if (!l->isHidden()) width += l->sizeHint().width() + kGap;
  return {width, Arrange(width, false)};
}

QSize TResultStrip::minimumSizeHint() const {
  int widest = 0;
  for (QLabel* l : Labels())
    if (!l->isHidden()) widest = std::max(widest, l->sizeHint().width());
  return {widest + 2 * (frameWidth() + kMarginX), sizeHint().height()};
}

int TResultStrip::heightForWidth(int width) const { return Arrange(width, false); }

void TResultStrip::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  Arrange(width(), true);
}

void TResultStrip::ShowFigures(const TDeclClass& decl, Money advanceTax) {
  FSums = SumIncomes(decl);
  ShowAdvance(advanceTax);
}

void TResultStrip::ShowAdvance(Money advanceTax) {
  // The computation of the check and of the form, on figures of its own.
  const TTotals totals = Totals(FSums, advanceTax);
  TFormFigures form;
  FormTotals(totals, advanceTax, form);
  TShown s;
  s.IncomeOk = Printable(totals.AmountSum);
  s.Income = QString::fromStdString(UnitsText(totals.AmountSum));
  s.TaxOk = Printable(totals.TaxTotal.Units());
  s.Tax = form.Item4_1;
  s.WithheldOk = Printable(totals.WithheldSum);
  s.Withheld = RoundRubUnits(totals.WithheldSum);
  s.AdvanceOk = Printable(advanceTax.Units());
  s.Advance = form.Item3;
  s.BalanceOk = totals.WithinLimits;
  s.ToPay = form.Item4_4;
  s.ToRefund = form.Item4_3;
  FShown = s;
  SetTexts();
}

void TResultStrip::SetLanguage(bool langEnglish) {
  LangEnglish = langEnglish;
  SetTexts();
}

void TResultStrip::SetTexts() {
  const bool en = LangEnglish;
  auto t = [en](const char* ru, const char* english) { return QString::fromUtf8(en ? english : ru); };
  const QString tooLarge = t("Сумма превышает допустимую", "The amount exceeds the allowed limit");
  const QString rub = t("%1 руб.", "%1 rub.");
  auto whole = [](std::int64_t v) { return QString::number(v); };

  setAccessibleName(t("Итог декларации", "Declaration result"));
  // Short captions on the line, the full ones as tooltips.
  struct TLine {
    QLabel* Label;
    bool Ok;
    QString Caption, Full, Figure;
  };
  const TLine lines[] = {
      {LbIncome, FShown.IncomeOk, t("Доход", "Income"),
       t("Доход всего, по обеим ставкам", "Total income at both rates"),
       FShown.Income},
      {LbTax, FShown.TaxOk, t("Налог", "Tax"),
       t("Налог исчислен (30 % и особые ставки)", "Tax computed (30 % and special rates)"), whole(FShown.Tax)},
      {LbWithheld, FShown.WithheldOk, t("Удержано", "Withheld"),
       t("Налог удержан источниками выплаты", "Tax withheld by the sources"), whole(FShown.Withheld)},
      {LbAdvance, FShown.AdvanceOk, t("Аванс", "Advance"), t("Налог уплачен авансом", "Tax paid in advance"),
       whole(FShown.Advance)},
  };
  // Only what changed is set again: each key typed into the advance box
  // comes here, and a label's new text, tooltip or name has its cost.
  bool resized = false;
  auto set = [&resized](QLabel* label, const QString& text, const QString& tip, const QString& name, bool shown) {
    if (label->text() != text) {
      resized = true;
      label->setText(text);
    }
    if (label->toolTip() != tip) label->setToolTip(tip);
    if (label->accessibleName() != name) label->setAccessibleName(name);
    if (label->isHidden() == shown) {
      label->setHidden(!shown);
      resized = true;
    }
  };
  bool anyTooLarge = !FShown.BalanceOk;
  for (const TLine& l : lines) {
    set(l.Label, l.Caption + QStringLiteral(": ") + l.Figure, l.Full, l.Full + QStringLiteral(": ") + rub.arg(l.Figure),
        l.Ok);
    anyTooLarge |= !l.Ok;
  }
  set(LbTooLarge, tooLarge, QString(), tooLarge, anyTooLarge);

  QString balance;
  if (FShown.ToRefund > 0)
    balance = t("К возврату: %1 руб.", "To refund: %1 rub.").arg(FShown.ToRefund);
  else
    balance = t("К доплате: %1 руб.", "To pay: %1 rub.").arg(FShown.ToPay);
  set(LbBalance, balance,
      t("Налог к доплате или к возврату, как в декларации", "Tax to pay or to refund, as the declaration gives it"),
      balance, FShown.BalanceOk);
  // A figure of another width may move the others or need another line.
  if (resized) updateGeometry();
  Arrange(width(), true);
}
