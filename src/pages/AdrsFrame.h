/*
 * Declares the page for a person's address and telephones, which fills its boxes on construction,
 * tells through HasEdits whether they differ from the declaration, and writes them back in
 * StoreToDecl.
 */
#pragma once
#include "pages/FrameBase.h"
#include "pages/PageFields.h"

class QLabel;
class QPushButton;
class TMaskedEdit;
class TRusEdit;

// The address page: the address abroad, the address in Russia, the telephones.
class TFrAdrs : public TFrBase {
  Q_OBJECT
public:
  TFrAdrs(QWidget* owner, TDeclClass** declRef, bool langEnglish);

  void StoreToDecl() override;
  bool HasEdits() const override;
  void SwitchLanguage() override;

  void CodRegBtClick();

  // The control pointers have no initial value; BuildControls sets them, so nothing may use them
  // earlier.
  QLabel* LbZagrAdrs;
  TMaskedEdit* EdZagrAdrs;
  QLabel* LbRFAdrs;
  QLabel* LbPostInd;
  TMaskedEdit* EdPostInd;
  QLabel* LbCodReg;
  TMaskedEdit* EdCodReg;
  QPushButton* CodRegBt;
  QLabel* LbGor;
  TRusEdit* EdGor;
  QLabel* LbRay;
  TRusEdit* EdRay;
  QLabel* LbPunkt;
  TRusEdit* EdPunkt;
  QLabel* LbUl;
  TRusEdit* EdUl;
  QLabel* LbDom;
  TRusEdit* EdDom;
  QLabel* LbKorp;
  TRusEdit* EdKorp;
  QLabel* LbKv;
  TMaskedEdit* EdKv;
  QLabel* LbHP;
  TMaskedEdit* EdHPC;
  TMaskedEdit* EdHPN;
  QLabel* LbWP;
  TMaskedEdit* EdWPC;
  TMaskedEdit* EdWPN;

private:
  void BuildControls();
  void SetTexts();
  // Calls f(kept value, declaration field) for every value of the page.
  template <class P, class F>
  void ForEachField(P& person, F&& f) const;

  // One for each text box, paired with it in the constructor. A new one needs both a Show call
  // there and a line in ForEachField.
  TKeptText FForeignAddress, FPostIndex, FRegionCode, FDistrict, FCity, FSettlement, FStreet, FHouse, FBuilding,
      FFlat, FHomeCode, FHomeNumber, FWorkCode, FWorkNumber;
};
