#pragma once
#include "pages/FrameBase.h"
#include "pages/PageFields.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TkvDEdit;
class TMaskedDocEdit;
class TMaskedEdit;
class TRadioGroup;

// The taxpayer page: tax office, INN, name, birth date, sex, way of handing in, identity document.
class TFrPrsnInf : public TFrBase {
  Q_OBJECT
public:
  TFrPrsnInf(QWidget* owner, TDeclClass** declRef, bool langEnglish);

  void StoreToDecl() override;
  bool HasEdits() const override;
  void SwitchLanguage() override;

  void BtVDClick();
  void ButNumInspClick();
  void Edit1Change();

  // Top band.
  QLabel* LbNumInsp;
  TMaskedEdit* EdNumInsp;
  QPushButton* ButNumInsp;
  QLabel* LbPrilDoc;
  TMaskedEdit* EdPrilDoc;
  TRadioGroup* RadioGroup3;
  // Middle band.
  QLabel* LbINN;
  TMaskedEdit* EdINN;
  QLabel* LbFam;
  TMaskedEdit* EdFam;
  QLabel* LbIm;
  TMaskedEdit* EdIm;
  QLabel* LbOtch;
  TMaskedEdit* EdOtch;
  QLabel* LbBirth;
  TkvDEdit* Edit1;
  TRadioGroup* RadioGroup2;
  TRadioGroup* RadioGroup1;
  // Bottom band.
  QLabel* LbVD;
  QLineEdit* EdCodD;
  QLineEdit* EdVD;
  QPushButton* BtVD;
  QLabel* LbSD;
  QLabel* LbND;
  TMaskedDocEdit* EdSD;
  TMaskedEdit* EdND;
  QLabel* LbDateD;
  TkvDEdit* Edit2;

private:
  void BuildControls();
  void SetTexts();
  // Calls f(kept value, declaration field) for every value of the page: the
  // one list that storing and comparing share.
  template <class D, class F>
  void ForEachField(D& decl, F&& f) const;

  // These and the choices below are held by value, so their full types must be known here; the
  // controls are only pointers, for which the forward declarations above are enough.
  TKeptText FInspectionCode, FExpenseDocSheets, FINN, FSurname, FFirstName, FPatronymic, FBirthDate;
  TKeptText FDocCode, FDocName, FDocSeriesNumber, FDocNumber, FDocIssueDate;
  TKeptChoice FSubmitWay, FSex, FAddressKind;
};
