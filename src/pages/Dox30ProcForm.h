#pragma once
#include <QDialog>

class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QPushButton;
class TMaskedEdit;

// One income taxed at 30 %: its source, code and amounts. The page fills
// the boxes for a change and reads them after OK.
class TIncome_30 : public QDialog {
  Q_OBJECT
public:
  TIncome_30(QWidget* owner, bool langEnglish);

  bool LangEnglish;

  QLabel* Label1;
  TMaskedEdit* EdSourse;
  QLabel* Label2;
  TMaskedEdit* EdCodInc;
  QPushButton* CodIncBt;
  QLabel* Label3;
  TMaskedEdit* EdIncome;
  QLabel* Label4;
  TMaskedEdit* EdTaxDisc;
  QLabel* LbTaxDiscNote;  // says the tax is whole roubles
  QLabel* Label5;
  TMaskedEdit* edObl;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

  // Adding needs a code; a change may leave it empty.
  void SetCodeRequired(bool required) { FCodeRequired = required; }

  // OK: closes only with a source name (and a code when required); otherwise
  // it says what is missing and the dialog stays as typed.
  void accept() override;

  void CodIncBtClick();

protected:
  void FormCreate();
  void showEvent(QShowEvent* event) override;
  // Puts a row of label and box in before the income amount.
  void InsertRowBeforeIncome(QLabel* label, QWidget* box);

private:
  QGridLayout* FGrid;
  bool FCodeRequired = true;
};
