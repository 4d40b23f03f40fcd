/*
 * Shows the two income lists of the declaration with the selected entry of each, and lets the user
 * add, change and delete entries. Both lists share the same handlers, which take a TPanel naming
 * the list and the boxes to work on. The row of a line is also the index of its entry in the
 * declaration, so the two must be changed in step. After a change the handlers refresh the boxes,
 * emit DeclChanged and bring the result strip up to date.
 */
#include "pages/DoxodFrame.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <memory>

#include "qtsupport/Text1251.h"
#include "controls/FlashButton.h"
#include "editors/MaskedEdit.h"
#include "model/DeclClass.h"
#include "pages/ButtonPictures.h"
#include "pages/DoxMSForm.h"
#include "pages/PageLayout.h"
#include "pages/ResultStrip.h"
#include "ui/Dialogs.h"

using namespace page_layout;
using page_fields::AmountOf;
using page_fields::AmountText;
using page_fields::ShowExactly;

namespace {

// The strip is drawn once, for the pixel ratio found when the button is made.
TFlashButton* PictureButton(const char* name, TButtonPicture picture) {
  auto* b = new TFlashButton;
  b->setObjectName(QString::fromLatin1(name));
  b->SetGlyph(button_pictures::Strip(picture, FlashPictureRatio()));
  b->setFixedSize(25, 25);
  return b;
}

QListWidget* IncomeList(const char* name) {
  auto* l = new QListWidget;
  l->setObjectName(QString::fromLatin1(name));
  l->setSelectionMode(QAbstractItemView::SingleSelection);
  // Plain lines of one height: tens of thousands of them stay quick.
  l->setUniformItemSizes(true);
  l->setMinimumHeight(l->fontMetrics().height() * 3);
  return l;
}

QLabel* Heading(const char* name) {
  auto* l = new QLabel;
  l->setObjectName(QString::fromLatin1(name));
  l->setWordWrap(true);
  return l;
}

// The list with its three buttons and the boxes of the selected entry beside it.
QHBoxLayout* ListRow(QListWidget* list, std::initializer_list<TFlashButton*> buttons, QGridLayout* details) {
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  for (TFlashButton* b : buttons) column->addWidget(b);
  // The stretch below the buttons keeps them together at the top of the list.
  column->addStretch(1);
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  row->addWidget(list, 1);
  row->addLayout(column);
  row->addSpacing(6);
  row->addLayout(details);
  return row;
}

// Source names are stored as 1251 bytes and converted only for display.
QString Line(std::string_view sourceName) { return text1251::From1251(sourceName); }

// Returns a reference into the declaration, so a name set through it is stored at once.
TIncomeList& ListOf(TDeclClass& decl, bool special) { return special ? decl.IncomesSpecial : decl.Incomes30; }

}  // namespace

// BuildControls comes first because it fills F30 and FMS and makes the result strip. The advance
// must be shown before ShowResult, which reads it back, and its signal is connected last so that
// filling the box does not set it off.
TFrDoxod::TFrDoxod(QWidget* owner, TDeclClass** declRef, bool langEnglish) : TFrBase(owner, declRef, langEnglish) {
  setObjectName(QStringLiteral("FrDoxod"));
  BuildControls();
  for (const TPanel* panel : {&F30, &FMS}) {
    FillList(*panel);
    if (panel->List->count() > 0) panel->List->setCurrentRow(0);
    // Needed for an empty list too: no row becomes current there, and this call clears the boxes.
    ShowSelected(*panel);
  }
  FAdvanceTax.Show(EdAv, Decl().AdvanceTax);
  FExpectedIncome.Show(EdFutureInc, Decl().ExpectedIncome);
  ShowResult();
  // Typing the advance leaves the lists alone: their sums are kept.
  connect(EdAv, &QLineEdit::textChanged, this, [this] { Result->ShowAdvance(FAdvanceTax.Value()); });
}

// The order matters: the panels need the finished controls, the signals need the panels' lists,
// and the texts come last because they also go to the result strip and to labels that must already
// have a parent.
void TFrDoxod::BuildControls() {
  LbDox30 = Heading("LbDox30");
  ListBox30 = IncomeList("ListBox30");
  FBAdd30 = PictureButton("FBAdd30", TButtonPicture::Add);
  FBDel30 = PictureButton("FBDel30", TButtonPicture::Delete);
  FBChan30 = PictureButton("FBChan30", TButtonPicture::Change);
  EdCodInc = DigitBox("EdCodInc", 4);
  EdIncome = AmountBox("EdIncome", 12, 2);
  edObl = AmountBox("edObl", 12, 2);
  EdTaxDisc = AmountBox("EdTaxDisc", 12, 0);
  LbCodDox30 = BuddyLabel("LbCodDox30", EdCodInc);
  LbSumDox30 = BuddyLabel("LbSumDox30", EdIncome);
  LbObl30 = BuddyLabel("LbObl30", edObl);
  LbSunTax30 = BuddyLabel("LbSunTax30", EdTaxDisc);

  LbDoxMS = Heading("LbDoxMS");
  LbDoxMS2 = Heading("LbDoxMS2");
  ListBoxMS = IncomeList("ListBoxMS");
  FBAddMS = PictureButton("FBAddMS", TButtonPicture::Add);
  FBDelMS = PictureButton("FBDelMS", TButtonPicture::Delete);
  FBChanMS = PictureButton("FBChanMS", TButtonPicture::Change);
  EdCodSecondInc = DigitBox("EdCodSecondInc", 4);
  EdSecondIncome = AmountBox("EdSecondIncome", 12, 2);
  EdSecondTaxRate = DigitBox("EdSecondTaxRate", 2);
  page_fields::SetWidthInChars(EdSecondTaxRate, 4);
  LbProc = new QLabel(QStringLiteral("%"));
  LbProc->setObjectName(QStringLiteral("LbProc"));
  edOblMS = AmountBox("edOblMS", 12, 2);
  EdSecondTaxDisc = AmountBox("EdSecondTaxDisc", 12, 0);
  LbCodDoxMS = BuddyLabel("LbCodDoxMS", EdCodSecondInc);
  LbSumDoxMS = BuddyLabel("LbSumDoxMS", EdSecondIncome);
  LbStPrMS = BuddyLabel("LbStPrMS", EdSecondTaxRate);
  Label3 = BuddyLabel("Label3", edOblMS);
  LbSumTaxMS = BuddyLabel("LbSumTaxMS", EdSecondTaxDisc);

  EdAv = WholeNumberBox("EdAv", 12);
  page_fields::SetWidthInChars(EdAv, 15);
  EdFutureInc = AmountBox("EdFutureInc", 12, 2);
  Label1 = BuddyLabel("Label1", EdAv);
  Label2 = BuddyLabel("Label2", EdFutureInc);

  // The boxes of the selected entry only show it.
  for (TMaskedEdit* e : {EdCodInc, EdIncome, edObl, EdTaxDisc, EdCodSecondInc, EdSecondIncome, EdSecondTaxRate,
                         edOblMS, EdSecondTaxDisc})
    e->setEnabled(false);

  // The values follow the field order of TPanel. The 30 % panel has no rate box, so users of Rate
  // must allow for null.
  F30 = {false, ListBox30, EdCodInc, EdIncome, nullptr, edObl, EdTaxDisc};
  FMS = {true, ListBoxMS, EdCodSecondInc, EdSecondIncome, EdSecondTaxRate, edOblMS, EdSecondTaxDisc};

  connect(FBAdd30, &TFlashButton::clicked, this, &TFrDoxod::FBAdd30Click);
  connect(FBDel30, &TFlashButton::clicked, this, &TFrDoxod::FBDel30Click);
  connect(FBChan30, &TFlashButton::clicked, this, &TFrDoxod::FBChan30Click);
  connect(FBAddMS, &TFlashButton::clicked, this, &TFrDoxod::FBAddMSClick);
  connect(FBDelMS, &TFlashButton::clicked, this, &TFrDoxod::FBDelMSClick);
  connect(FBChanMS, &TFlashButton::clicked, this, &TFrDoxod::FBChanMSClick);
  // The signal carries the new row, but the handler takes no argument and asks the list for its
  // current row instead.
  connect(ListBox30, &QListWidget::currentRowChanged, this, &TFrDoxod::ListBox30Click);
  connect(ListBoxMS, &QListWidget::currentRowChanged, this, &TFrDoxod::ListBoxMSClick);
  for (QListWidget* list : {ListBox30, ListBoxMS}) {
    // The selected line is the current one, whatever selected it: the mouse,
    // the keys, or an assistive tool that only selects. A line stays selected
    // while the list has lines.
    connect(list, &QListWidget::itemSelectionChanged, list, [list] {
      const QList<QListWidgetItem*> selected = list->selectedItems();
      for (QListWidgetItem* item : selected) {
        const int row = list->row(item);
        // Say row 2 is current and a tool selects row 5: row 5 is made current, which shows its
        // entry. Selecting again can bring the signal back here, but then the rows are equal and
        // nothing more is done.
        if (row != list->currentRow()) {
          list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
          return;
        }
      }
      // Reached when the current line has been deselected, for example by a click with Ctrl held:
      // it is selected again.
      if (selected.isEmpty() && list->currentRow() >= 0)
        list->setCurrentRow(list->currentRow(), QItemSelectionModel::ClearAndSelect);
    });
    // The page sees the keys before the list does and can keep them from it.
    list->installEventFilter(this);
  }

  auto detailGrid = [](std::initializer_list<std::pair<QLabel*, QLayout*>> rows) {
    auto* g = new QGridLayout;
    g->setVerticalSpacing(2);
    int r = 0;
    for (auto [label, boxes] : rows) {
      g->addWidget(label, r, 0);
      g->addLayout(boxes, r, 1, Qt::AlignLeft);
      ++r;
    }
    // After the loop r is the first free row, 4 for the upper grid and 5 for the lower. It takes
    // the spare height, so the boxes stay packed at the top.
    g->setRowStretch(r, 1);
    return g;
  };
  // Wraps a box in a row of its own, with an optional widget behind it such as the percent sign of
  // the rate.
  auto one = [](QWidget* w, QWidget* after = nullptr) {
    auto* l = new QHBoxLayout;
    l->setSpacing(3);
    l->addWidget(w);
    if (after) l->addWidget(after);
    return l;
  };

  auto* top = Band("Panel1");
  auto* topColumn = new QVBoxLayout(top);
  topColumn->setSpacing(3);
  topColumn->addWidget(LbDox30);
  topColumn->addLayout(ListRow(ListBox30, {FBAdd30, FBDel30, FBChan30},
                               detailGrid({{LbCodDox30, one(EdCodInc)},
                                           {LbSumDox30, one(EdIncome)},
                                           {LbObl30, one(edObl)},
                                           {LbSunTax30, one(EdTaxDisc)}})),
                       1);

  auto* middle = Band("Panel2");
  auto* middleColumn = new QVBoxLayout(middle);
  middleColumn->setSpacing(3);
  auto* headings = new QVBoxLayout;
  headings->setSpacing(0);
  headings->addWidget(LbDoxMS);
  headings->addWidget(LbDoxMS2);
  middleColumn->addLayout(headings);
  middleColumn->addLayout(ListRow(ListBoxMS, {FBAddMS, FBDelMS, FBChanMS},
                                  detailGrid({{LbCodDoxMS, one(EdCodSecondInc)},
                                              {LbSumDoxMS, one(EdSecondIncome)},
                                              {LbStPrMS, one(EdSecondTaxRate, LbProc)},
                                              {Label3, one(edOblMS)},
                                              {LbSumTaxMS, one(EdSecondTaxDisc)}})),
                          1);

  auto* bottom = Band("Panel3");
  auto* sums = new QGridLayout(bottom);
  sums->setVerticalSpacing(3);
  sums->addWidget(Label1, 0, 0);
  sums->addWidget(EdAv, 0, 1, Qt::AlignLeft);
  sums->addWidget(Label2, 1, 0);
  sums->addWidget(EdFutureInc, 1, 1, Qt::AlignLeft);
  sums->setColumnStretch(1, 1);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  // Spare height is shared 4 to 5 between the two lists; the amounts and the result take only what
  // they need.
  page->addWidget(top, 4);
  page->addWidget(middle, 5);
  page->addWidget(bottom, 0);
  Result = new TResultStrip(LangEnglish);
  page->addWidget(Result, 0);

  // The disabled boxes are left out, as they cannot take the focus.
  TabChain({ListBox30, FBAdd30, FBDel30, FBChan30, ListBoxMS, FBAddMS, FBDelMS, FBChanMS, EdAv, EdFutureInc});
  SetTexts();
}

// Sets texts only and leaves lists and amounts alone, so it can run again at each change of
// language.
void TFrDoxod::SetTexts() {
  const bool en = LangEnglish;
  auto t = [en](const char* ru, const char* english) { return QString::fromUtf8(en ? english : ru); };
  setAccessibleName(t("Доходы", "Incomes"));
  LbDox30->setText(t("Доходы, подлежащие налогообложению по ставке 30%", "Income with 30% tax rate"));
  SetLabel(LbCodDox30, t("Код дохода", "Income code"));
  SetLabel(LbSumDox30, t("Сумма дохода", "Income value"));
  SetLabel(LbObl30, t("Облагаемый доход", "Taxable income"));
  SetLabel(LbSunTax30, t("Сумма удержанного налога", "Paid tax"));
  LbDoxMS->setText(t("Доходы, в отношении которых в соответствии с международным",
                     "Income, which have special tax rate according with international agreement"));
  LbDoxMS2->setText(t("законодательством применяются особые налоговые ставки", ""));
  // Hidden without text, so that it takes no line in the heading. The label must already sit in
  // the page here: made visible without a parent it would open as a window of its own.
  LbDoxMS2->setVisible(!LbDoxMS2->text().isEmpty());
  SetLabel(LbCodDoxMS, t("Код дохода", "Income code"));
  SetLabel(LbSumDoxMS, t("Сумма дохода", "Income value"));
  SetLabel(LbStPrMS, t("Ставка налога", "Tax rate"));
  SetLabel(Label3, t("Облагаемый доход", "Taxable income"));
  SetLabel(LbSumTaxMS, t("Сумма удержанного налога", "Paid tax"));
  SetLabel(Label1, t("Сумма налога, уплаченная декларантом авансом самостоятельно", "Advance payment"));
  SetLabel(Label2, t("Сумма предполагаемого дохода", "Supposed future income"));
  // The band has no room for a note beside the box: its tool tip says it,
  // and shows itself when a point is refused.
  EdAv->setToolTip(WholeRoublesNote(en));
  EdAv->setAccessibleDescription(WholeRoublesNote(en));
  Result->SetLanguage(LangEnglish);
  ListBox30->setAccessibleName(LbDox30->text());
  ListBoxMS->setAccessibleName(LbDoxMS->text() + QLatin1Char(' ') + LbDoxMS2->text());
  // The picture buttons have no caption; a screen reader and a tooltip name them.
  const QString add = t("Добавить", "Add"), del = t("Удалить", "Delete"), change = t("Изменить", "Change");
  for (auto [b, name] : {std::pair<TFlashButton*, QString>{FBAdd30, add}, {FBDel30, del}, {FBChan30, change},
                         {FBAddMS, add}, {FBDelMS, del}, {FBChanMS, change}}) {
    b->setAccessibleName(name);
    b->setToolTip(name);
  }
}

// The lists' own keys: Insert adds, Enter or F2 changes, Delete deletes.
bool TFrDoxod::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || (watched != ListBox30 && watched != ListBoxMS))
    return TFrBase::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // Keys with Ctrl, Shift or Alt stay with the list. The keypad flag is ignored, so Enter and
  // Delete on the number pad work like the main ones.
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  // True from a handled key keeps the list from acting on it as well; false lets the list have it.
  const TPanel& panel = watched == ListBox30 ? F30 : FMS;
  switch (key->key()) {
    case Qt::Key_Insert:
      Add(panel);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
      Change(panel);
      return true;
    case Qt::Key_Delete:
      Delete(panel);
      return true;
    default:
      return false;
  }
}

// Dialogs get the language when they are made, so the next one opened follows the switch.
void TFrDoxod::SwitchLanguage() {
  LangEnglish = !LangEnglish;
  SetTexts();
}

void TFrDoxod::StoreToDecl() {
  Decl().AdvanceTax = FAdvanceTax.Value();
  Decl().ExpectedIncome = FExpectedIncome.Value();
}

// Compares the two single amounts only, because changes to the lists are already in the
// declaration.
bool TFrDoxod::HasEdits() const {
  return FAdvanceTax.Value() != Decl().AdvanceTax || FExpectedIncome.Value() != Decl().ExpectedIncome;
}

// The index is not checked here; callers do that. The reference should not be kept while entries
// may be added or removed.
TPercent& TFrDoxod::Entry(const TPanel& panel, int index) {
  return panel.Special ? Decl().IncomeSpecial(index) : Decl().Income30(index);
}

int TFrDoxod::EntryCount(const TPanel& panel) const {
  return panel.Special ? Decl().IncomeSpecialCount() : Decl().Income30Count();
}

// Collects the lines first and inserts them in one call, which matters for long lists. The order
// is that of the declaration, which makes row and index equal. The caller has to choose the row
// and refresh the boxes.
void TFrDoxod::FillList(const TPanel& panel) {
  const int n = EntryCount(panel);
  QStringList lines;
  lines.reserve(n);
  const TIncomeList& list = ListOf(Decl(), panel.Special);
  for (int i = 0; i < n; ++i) lines << Line(list.SourceName(static_cast<std::size_t>(i)));
  panel.List->clear();
  panel.List->addItems(lines);
}

void TFrDoxod::ShowSelected(const TPanel& panel) {
  const int i = panel.List->currentRow();
  // A row without an entry behind it clears the boxes instead of reading past the end.
  if (panel.List->count() == 0 || i < 0 || i >= EntryCount(panel)) {
    for (TMaskedEdit* e : {panel.Code, panel.Income, panel.Rate, panel.Taxable, panel.Tax})
      if (e) e->clear();
    return;
  }
  const TPercent& entry = Entry(panel, i);
  ShowExactly(panel.Tax, AmountText(entry.TaxWithheld));
  ShowExactly(panel.Income, AmountText(entry.Amount));
  ShowExactly(panel.Code, QString::number(entry.Code));
  ShowExactly(panel.Taxable, AmountText(entry.TaxableAmount));
  if (panel.Rate) ShowExactly(panel.Rate, AmountText(entry.Rate));
}

// The declaration is untouched until the dialog has been accepted and both name and code are
// present, so a cancelled dialog leaves no half-filled entry.
void TFrDoxod::Add(const TPanel& panel) {
  std::unique_ptr<TIncome_30> dialog;
  // A second pointer to the same dialog, used to reach the rate box; it stays null for the 30 %
  // list. The unique_ptr owns the dialog, which drops out of the page's children when it is
  // destroyed.
  TIncome_MS* special = nullptr;
  if (panel.Special)
    dialog.reset(special = new TIncome_MS(this, LangEnglish));
  else
    dialog = std::make_unique<TIncome_30>(this, LangEnglish);
  if (dialogs::RunModal(*dialog) != QDialog::Accepted) return;
  const QString name = dialog->EdSourse->text();
  const QString code = dialog->EdCodInc->text();
  if (name.trimmed().isEmpty() || code.trimmed().isEmpty()) return;

  const int i = panel.Special ? Decl().AddIncomeSpecial() : Decl().AddIncome30();
  TPercent& entry = Entry(panel, i);
  // This dialog has no rate box, so the rate is set here.
  if (!panel.Special) entry.Rate = Money::FromRoubles(30);
  TIncomeList& list = ListOf(Decl(), panel.Special);
  list.SetSourceName(static_cast<std::size_t>(i), dialog->EdSourse->Text1251());
  // An empty amount box leaves the field as the new entry came.
  if (!dialog->EdIncome->text().isEmpty()) entry.Amount = AmountOf(dialog->EdIncome->text());
  if (!dialog->EdTaxDisc->text().isEmpty()) entry.TaxWithheld = AmountOf(dialog->EdTaxDisc->text());
  entry.Code = code.trimmed().toInt();
  // A rate is held as Money with one rouble for one percent: 15 typed becomes FromRoubles(15),
  // just as the fixed rate is FromRoubles(30).
  if (special && !special->EdTaxRate->text().isEmpty()) entry.Rate = Money::FromRoubles(special->EdTaxRate->text().toInt());
  if (!dialog->edObl->text().isEmpty()) entry.TaxableAmount = AmountOf(dialog->edObl->text());
  // The name is read back from the declaration, so the line shows what was stored.
  panel.List->addItem(Line(list.SourceName(static_cast<std::size_t>(i))));
  // Only now, with the entry filled: making the line current shows the entry through the click
  // handler.
  panel.List->setCurrentRow(panel.List->count() - 1);
  ShowSelected(panel);
  emit DeclChanged();
  ShowResult();
}

// Removes the entry and the line at the same index, so the rows below and their entries move up
// together. Without a current row nothing happens.
void TFrDoxod::Delete(const TPanel& panel) {
  const int count = panel.List->count();
  const int i = panel.List->currentRow();
  if (count == 0 || i < 0) return;
  if (panel.Special)
    Decl().DeleteIncomeSpecial(i);
  else
    Decl().DeleteIncome30(i);
  // The row that moves up is the one to show; keep the signal quiet meanwhile.
  {
    // Blocks the selection signal as well as the row signal; ShowSelected below then does the
    // refresh once.
    const QSignalBlocker quiet(panel.List);
    // takeItem gives the line to the caller, who must delete it.
    delete panel.List->takeItem(i);
    // Of three lines, deleting row 1 makes the former row 2 current at row 1. Deleting the last,
    // row 2, goes back to row 1. Deleting the only line gives -1, and the boxes are cleared.
    panel.List->setCurrentRow(i < panel.List->count() ? i : i - 1);
  }
  ShowSelected(panel);
  emit DeclChanged();
  ShowResult();
}

// Fills the dialog from the entry, runs it and writes every field back. The kept values stand
// between box and entry: each gets the stored value by Show and gives the one to store by Value.
void TFrDoxod::Change(const TPanel& panel) {
  const int i = panel.List->currentRow();
  if (panel.List->count() == 0 || i < 0) return;
  const TPercent& shown = Entry(panel, i);

  std::unique_ptr<TIncome_30> dialog;
  TIncome_MS* special = nullptr;
  if (panel.Special)
    dialog.reset(special = new TIncome_MS(this, LangEnglish));
  else
    dialog = std::make_unique<TIncome_30>(this, LangEnglish);
  dialog->SetCodeRequired(false);
  // What the box cannot show exactly stays as it is unless the box is edited.
  TKeptCode code;
  TKeptAmount income, tax, taxable, rate;
  TKeptText name;
  code.Show(dialog->EdCodInc, shown.Code);
  income.Show(dialog->EdIncome, shown.Amount);
  // The tax box takes whole roubles. A stored tax with kopecks therefore keeps them as long as
  // nobody edits the box.
  tax.Show(dialog->EdTaxDisc, shown.TaxWithheld);
  taxable.Show(dialog->edObl, shown.TaxableAmount);
  if (special) rate.Show(special->EdTaxRate, shown.Rate);
  name.Show(dialog->EdSourse, std::string(ListOf(Decl(), panel.Special).SourceName(static_cast<std::size_t>(i))));

  if (dialogs::RunModal(*dialog) != QDialog::Accepted) return;
  if (dialog->EdSourse->text().trimmed().isEmpty()) return;
  // Taken again: the entries lie side by side and may have moved meanwhile.
  if (i >= EntryCount(panel)) return;
  // From here on the fresh reference is used, not the one taken before the dialog ran.
  TPercent& entry = Entry(panel, i);
  TIncomeList& list = ListOf(Decl(), panel.Special);
  list.SetSourceName(static_cast<std::size_t>(i), name.Value());
  panel.List->item(i)->setText(Line(list.SourceName(static_cast<std::size_t>(i))));
  entry.Amount = income.Value();
  entry.TaxWithheld = tax.Value();
  entry.TaxableAmount = taxable.Value();
  entry.Code = code.Value();
  if (special) entry.Rate = rate.Value();
  // The current row has not changed, so no signal refreshes the boxes and it must be done here.
  ShowSelected(panel);
  emit DeclChanged();
  ShowResult();
}

// Takes the advance from its box, since the declaration holds the old one until StoreToDecl runs.
void TFrDoxod::ShowResult() { Result->ShowFigures(Decl(), FAdvanceTax.Value()); }

// These handlers only tie a button or list to its panel; the work is done in the shared methods.
void TFrDoxod::FBAdd30Click() { Add(F30); }
void TFrDoxod::FBDel30Click() { Delete(F30); }
void TFrDoxod::FBChan30Click() { Change(F30); }
void TFrDoxod::ListBox30Click() { ShowSelected(F30); }
void TFrDoxod::FBAddMSClick() { Add(FMS); }
void TFrDoxod::FBDelMSClick() { Delete(FMS); }
void TFrDoxod::FBChanMSClick() { Change(FMS); }
void TFrDoxod::ListBoxMSClick() { ShowSelected(FMS); }
