/*
 * Adds a tax rate row to the 30 % income dialog, above the income amount, once the base
 * constructor has laid out the grid.
 */
#include "pages/DoxMSForm.h"

#include <QLabel>
#include <QPushButton>

#include "editors/MaskedEdit.h"
#include "pages/PageFields.h"
#include "pages/PageLayout.h"

TIncome_MS::TIncome_MS(QWidget* owner, bool langEnglish) : TIncome_30(owner, langEnglish) {
  setObjectName(QStringLiteral("Income_MS"));
  EdTaxRate = page_layout::WholeNumberBox("EdTaxRate", 2);
  page_fields::SetWidthInChars(EdTaxRate, 3);
  Label6 = page_layout::BuddyLabel("Label6", EdTaxRate);
  InsertRowBeforeIncome(Label6, EdTaxRate);
  // Puts the rate between its two neighbours; the rest of the chain stays as the base set it.
  page_layout::TabChain({CodIncBt, EdTaxRate, EdIncome});
  FormCreate();
}

// The base constructor ran only its own version, before Label6 existed, so this one must be called
// after the row is made.
void TIncome_MS::FormCreate() {
  TIncome_30::FormCreate();
  page_layout::SetLabel(Label6, LangEnglish ? QStringLiteral("Tax rate") : QStringLiteral("Ставка"));
  EdTaxRate->setToolTip(page_layout::WholePercentNote(LangEnglish));
  EdTaxRate->setAccessibleDescription(EdTaxRate->toolTip());
}
