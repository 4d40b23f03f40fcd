#pragma once
#include "pages/FrameBase.h"
#include "pages/PageFields.h"

class QLabel;
class QListWidget;
class TFlashButton;
class TIncome_30;
class TMaskedEdit;
class TPercent;
class TResultStrip;

// The incomes page: the two income lists and the two single amounts. Each
// add, change or delete goes into the declaration as soon as its dialog
// closes; StoreToDecl writes only the two amounts.
class TFrDoxod : public TFrBase {
  Q_OBJECT
public:
  TFrDoxod(QWidget* owner, TDeclClass** declRef, bool langEnglish);

  void StoreToDecl() override;
  bool HasEdits() const override;
  void SwitchLanguage() override;

  void FBAdd30Click();
  void FBDel30Click();
  void FBChan30Click();
  void ListBox30Click();
  void FBAddMSClick();
  void FBDelMSClick();
  void FBChanMSClick();
  void ListBoxMSClick();

  // Incomes at 30 %.
  QLabel* LbDox30;
  QListWidget* ListBox30;
  TFlashButton* FBAdd30;
  TFlashButton* FBDel30;
  TFlashButton* FBChan30;
  QLabel* LbCodDox30;
  TMaskedEdit* EdCodInc;
  QLabel* LbSumDox30;
  TMaskedEdit* EdIncome;
  QLabel* LbObl30;
  TMaskedEdit* edObl;
  QLabel* LbSunTax30;
  TMaskedEdit* EdTaxDisc;
  // Incomes at special rates.
  QLabel* LbDoxMS;
  QLabel* LbDoxMS2;
  QListWidget* ListBoxMS;
  TFlashButton* FBAddMS;
  TFlashButton* FBDelMS;
  TFlashButton* FBChanMS;
  QLabel* LbCodDoxMS;
  TMaskedEdit* EdCodSecondInc;
  QLabel* LbSumDoxMS;
  TMaskedEdit* EdSecondIncome;
  QLabel* LbStPrMS;
  TMaskedEdit* EdSecondTaxRate;
  QLabel* LbProc;
  QLabel* Label3;
  TMaskedEdit* edOblMS;
  QLabel* LbSumTaxMS;
  TMaskedEdit* EdSecondTaxDisc;
  // The two single amounts.
  QLabel* Label1;
  TMaskedEdit* EdAv;
  QLabel* Label2;
  TMaskedEdit* EdFutureInc;
  // The result of the declaration as it stands, under the boxes.
  TResultStrip* Result;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // What the two lists' handlers share.
  struct TPanel {
    bool Special;
    QListWidget* List;
    TMaskedEdit* Code;
    TMaskedEdit* Income;
    TMaskedEdit* Rate;  // special rates only
    TMaskedEdit* Taxable;
    TMaskedEdit* Tax;
  };

  void BuildControls();
  void SetTexts();
  void FillList(const TPanel& panel);
  void ShowSelected(const TPanel& panel);
  void Add(const TPanel& panel);
  void Delete(const TPanel& panel);
  void Change(const TPanel& panel);
  void ShowResult();
  TPercent& Entry(const TPanel& panel, int index);
  int EntryCount(const TPanel& panel) const;

  TPanel F30{};
  TPanel FMS{};
  TKeptAmount FAdvanceTax, FExpectedIncome;
};
