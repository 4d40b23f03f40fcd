/*
 * Builds the dialog in which one income is typed and holds OK back until the required boxes are
 * filled. The constructor makes the boxes, lays them out in a grid and ends with FormCreate, which
 * sets the captions and notes for the language. The income code is not typed: a second dialog with
 * a list supplies it. A derived dialog can push a row of its own into the finished grid. Nothing
 * here touches the declaration; the caller reads the boxes once the dialog is accepted.
 */
#include "pages/Dox30ProcForm.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "editors/MaskedEdit.h"
#include "pages/DoxodTypeForm.h"
#include "pages/PageFields.h"
#include "pages/PageLayout.h"
#include "pages/ReferenceLists.h"
#include "ui/Dialogs.h"

using namespace page_layout;

TIncome_30::TIncome_30(QWidget* owner, bool langEnglish) : QDialog(owner), LangEnglish(langEnglish) {
  setObjectName(QStringLiteral("Income_30"));
  setWindowTitle(QString());

  EdSourse = MaskedBox("EdSourse", edtNone, 0);
  EdSourse->SetWholeLength(60);
  EdSourse->setMinimumWidth(EdSourse->fontMetrics().averageCharWidth() * 52);
  EdCodInc = DigitBox("EdCodInc", 4);
  EdCodInc->setEnabled(false);  // filled only from the list
  CodIncBt = EllipsisButton("CodIncBt", EdCodInc);
  EdIncome = AmountBox("EdIncome", 12, 2);
  EdTaxDisc = WholeNumberBox("EdTaxDisc", 12);
  LbTaxDiscNote = NoteLabel("LbTaxDiscNote");
  page_fields::SetWidthInChars(EdTaxDisc, 15);
  edObl = AmountBox("edObl", 12, 2);
  Label1 = BuddyLabel("Label1", EdSourse);
  // The code box is disabled and cannot take the focus, so its label belongs to the button
  // instead.
  Label2 = BuddyLabel("Label2", CodIncBt);
  Label3 = BuddyLabel("Label3", EdIncome);
  Label4 = BuddyLabel("Label4", EdTaxDisc);
  Label5 = BuddyLabel("Label5", edObl);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  BitBtn1 = buttons->button(QDialogButtonBox::Ok);
  BitBtn2 = buttons->button(QDialogButtonBox::Cancel);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn1->setDefault(true);
  // Goes to the checking accept below, not straight to the one of QDialog, so Enter on the default
  // button is checked too.
  connect(buttons, &QDialogButtonBox::accepted, this, &TIncome_30::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(CodIncBt, &QPushButton::clicked, this, &TIncome_30::CodIncBtClick);

  auto* top = new QVBoxLayout(this);
  top->addWidget(Label1);
  top->addWidget(EdSourse);
  FGrid = new QGridLayout;
  // Column 2 holds nothing and takes the spare width, which keeps the boxes close to their labels.
  FGrid->setColumnStretch(2, 1);
  FGrid->addWidget(Label2, 0, 0);
  FGrid->addLayout(WithButton(EdCodInc, CodIncBt), 0, 1, Qt::AlignLeft);
  FGrid->addWidget(Label3, 1, 0);
  FGrid->addWidget(EdIncome, 1, 1, Qt::AlignLeft);
  FGrid->addWidget(Label4, 2, 0);
  auto* taxRow = new QHBoxLayout;
  taxRow->addWidget(EdTaxDisc);
  taxRow->addWidget(LbTaxDiscNote);
  FGrid->addLayout(taxRow, 2, 1, Qt::AlignLeft);
  FGrid->addWidget(Label5, 3, 0);
  FGrid->addWidget(edObl, 3, 1, Qt::AlignLeft);
  top->addLayout(FGrid);
  top->addSpacing(6);
  top->addWidget(buttons);

  TabChain({EdSourse, CodIncBt, EdIncome, EdTaxDisc, edObl, BitBtn1, BitBtn2});

  // Not virtual: this runs the version of this class. A derived dialog calls its own once its
  // extra controls exist.
  FormCreate();
}

// Opens row 1 by taking out the items from there down and adding each back one row lower: income
// goes from 1 to 2, tax from 2 to 3, taxable income from 3 to 4. The code in row 0 stays.
void TIncome_30::InsertRowBeforeIncome(QLabel* label, QWidget* box) {
  // Rows 1.. move down by one; the grid has no insert of its own.
  struct TItem {
    QLayoutItem* Item;
    int Row, Column, RowSpan, ColumnSpan;
  };
  std::vector<TItem> moved;
  // Backwards, because takeAt closes the gap and renumbers the items behind it; those still to be
  // visited keep their index.
  for (int i = FGrid->count() - 1; i >= 0; --i) {
    int r, c, rs, cs;
    FGrid->getItemPosition(i, &r, &c, &rs, &cs);
    // The position has to be read before the item is taken. takeAt passes the item on undeleted,
    // so each one must go back into the grid.
    if (r >= 1) moved.push_back({FGrid->takeAt(i), r, c, rs, cs});
  }
  // The alignment is passed on explicitly, since addItem would otherwise reset it and the boxes
  // would lose their place at the left.
  for (const TItem& m : moved) FGrid->addItem(m.Item, m.Row + 1, m.Column, m.RowSpan, m.ColumnSpan, m.Item->alignment());
  FGrid->addWidget(label, 1, 0);
  FGrid->addWidget(box, 1, 1, Qt::AlignLeft);
}

void TIncome_30::FormCreate() {
  const bool en = LangEnglish;
  SetLabel(Label1, en ? QStringLiteral("Name of income sources") : QStringLiteral("Наименование источника выплаты доходов"));
  SetLabel(Label2, en ? QStringLiteral("Income code") : QStringLiteral("Код дохода"));
  SetLabel(Label3, en ? QStringLiteral("Income value") : QStringLiteral("Сумма дохода"));
  SetLabel(Label4, en ? QStringLiteral("Paid tax") : QStringLiteral("Сумма удержанного налога"));
  SetLabel(Label5, en ? QStringLiteral("Taxable income") : QStringLiteral("Облагаемая сумма дохода"));
  // Label2 belongs to the button, so the code box needs its name given directly.
  EdCodInc->setAccessibleName(Label2->text());
  LbTaxDiscNote->setText(WholeRoublesNote(en));
  EdTaxDisc->setToolTip(WholeRoublesNote(en));
  EdTaxDisc->setAccessibleDescription(WholeRoublesNote(en));
}

// Centred on showing rather than in the constructor, because a derived dialog may still add a row
// and change the height.
void TIncome_30::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  page_fields::CentreOnScreen(this);
}

void TIncome_30::CodIncBtClick() {
  TDoxodTypeFrm form(this);
  // Without a picked line the code already in the box stays.
  if (const auto line = TPickForm::Run(form)) EdCodInc->setText(reference_lists::IncomeCodeOf(*line));
}

// Checks the source first, then the code, and stops at the first one missing. Text of spaces alone
// counts as missing. The amounts are not checked and may be empty.
void TIncome_30::accept() {
  const bool en = LangEnglish;
  if (EdSourse->text().trimmed().isEmpty()) {
    dialogs::Message(this, QMessageBox::Warning, QStringLiteral("Тавелия"),
                     en ? QStringLiteral("Enter the name of the income source")
                        : QStringLiteral("Укажите наименование источника выплаты"));
    EdSourse->setFocus();
    return;
  }
  if (FCodeRequired && EdCodInc->text().trimmed().isEmpty()) {
    dialogs::Message(this, QMessageBox::Warning, QStringLiteral("Тавелия"),
                     en ? QStringLiteral("Enter the income code") : QStringLiteral("Укажите код дохода"));
    // The code box is disabled, so the focus goes to the button that fills it.
    CodIncBt->setFocus();
    return;
  }
  QDialog::accept();
}
