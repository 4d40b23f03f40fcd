#pragma once
#include <QFrame>

#include <array>

#include "calc/MyRound1.h"
#include "model/Money.h"

class QLabel;
class TDeclClass;

// The result at a glance: total income, the tax computed, the tax withheld,
// the advance paid and what is left to pay or to refund, in whole roubles as
// the form prints them. It reads the declaration and never writes to it.
class TResultStrip : public QFrame {
  Q_OBJECT
public:
  explicit TResultStrip(bool langEnglish, QWidget* parent = nullptr);

  // The figures of decl, with advanceTax as the advance paid (the box's value
  // before the page stores it).
  void ShowFigures(const TDeclClass& decl, Money advanceTax);
  // The same after only the advance changed: the sums of the lists are kept
  // from the last ShowFigures.
  void ShowAdvance(Money advanceTax);
  void SetLanguage(bool langEnglish);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

  // One line: each figure with its short caption, the bottom line last.
  QLabel* LbIncome;
  QLabel* LbTax;
  QLabel* LbWithheld;
  QLabel* LbAdvance;
  QLabel* LbBalance;
  // Stands for the figures that are beyond what the form can print: those
  // are hidden (and the bottom line with them when the totals are beyond).
  QLabel* LbTooLarge;

private:
  // What the last ShowFigures found, so that a language switch can say it again.
  struct TShown {
    bool IncomeOk = true, TaxOk = true, WithheldOk = true, AdvanceOk = true, BalanceOk = true;
    QString Income = QStringLiteral("0");
    std::int64_t Tax = 0, Withheld = 0, Advance = 0, ToPay = 0, ToRefund = 0;
  };

  void SetTexts();
  // In the order they stand.
  std::array<QLabel*, 6> Labels() const { return {LbIncome, LbTax, LbWithheld, LbAdvance, LbTooLarge, LbBalance}; }
  // Places the labels in one line, or in as many as the width needs; returns the height.
  int Arrange(int width, bool place) const;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:

  bool LangEnglish;
  TIncomeSums FSums;
  TShown FShown;
};
