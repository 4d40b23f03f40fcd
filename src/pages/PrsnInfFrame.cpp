/*
 * Presents the taxpayer's personal data, identity document and filing choices, and writes them
 * back to the declaration. Construction builds the widgets first, then loads them through the
 * kept-value members, each of which ties one control to one declaration field. StoreToDecl and
 * HasEdits both walk those ties through ForEachField, so writing and comparing cover the same
 * fields. The two pick dialogs change boxes only; the declaration itself changes in StoreToDecl.
 * The birth date feeds the lower bound of the issue date, both at loading and on later edits.
 */
#include "pages/PrsnInfFrame.h"

#include <utility>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "system/Clock.h"
#include "qtsupport/Text1251.h"
#include "editors/MaskedDocEdit.h"
#include "editors/MaskedEdit.h"
#include "editors/kvDEdit.h"
#include "model/DeclClass.h"
#include "pages/DocTypeForm.h"
#include "pages/CodInspForm.h"
#include "pages/PageLayout.h"
#include "pages/RadioGroup.h"
#include "pages/ReferenceLists.h"

using namespace page_layout;

namespace {

const QString kDateHint = QStringLiteral("Корректная дата - черного цвета");

}  // namespace

TFrPrsnInf::TFrPrsnInf(QWidget* owner, TDeclClass** declRef, bool langEnglish) : TFrBase(owner, declRef, langEnglish) {
  setObjectName(QStringLiteral("FrPrsnInf"));
  BuildControls();

  const TDeclClass& decl = Decl();
  const TPerson& person = decl.Person;
  FINN.Show(EdINN, person.Info.INN);
  FSurname.Show(EdFam, person.Info.Surname);
  FFirstName.Show(EdIm, person.Info.FirstName);
  FPatronymic.Show(EdOtch, person.Info.Patronymic);

  // The birth date's bounds come before its text: the text is judged against them,
  // and its change sets the issue date's lower bound.
  Edit1->SetMaxDate(QStringLiteral("01.01.1989"));
  FBirthDate.Show(Edit1, person.Info.BirthDate);
  // A birth date still at the empty mask is no date and must not become a lower bound.
  if (Edit1->SDate() != TkvDEdit::kEmptyMask) Edit2->SetMinDate(Edit1->SDate());
  Edit2->SetMaxDate(QString::fromStdString(FormatDate(clock_source::Today())));
  FDocIssueDate.Show(Edit2, person.Doc.DocIssueDate);

  FDocCode.Show(EdCodD, person.Doc.DocCode);
  FDocName.Show(EdVD, person.Doc.DocName);
  // A document type the list knows gives its mask back, so a loaded number
  // can be corrected in place; the text shows as stored.
  if (const auto mask = reference_lists::DocMaskOf(text1251::From1251(person.Doc.DocCode))) {
    EdSD->SetEditType(*mask);
    EdSD->setEnabled(true);
    FDocSeriesNumber.ShowAsIs(EdSD, person.Doc.DocSeriesNumber);
  } else {
    // With an unknown type the box keeps the disabled state from BuildControls: the number can be
    // seen but not typed until BtVDClick picks a type.
    FDocSeriesNumber.Show(EdSD, person.Doc.DocSeriesNumber);
  }
  FDocNumber.Show(EdND, person.Doc.DocNumber);

  FInspectionCode.Show(EdNumInsp, decl.InspectionCode);
  FExpenseDocSheets.Show(EdPrilDoc, decl.ExpenseDocSheets);

  FSubmitWay.Show(RadioGroup1, decl.SubmitWay);
  FSex.Show(RadioGroup2, decl.Sex);
  FAddressKind.Show(RadioGroup3, decl.AddressKind);
}

// The controls are made without parents and pass to the page when the bands' layouts are put into
// it. The handlers are connected here, before the constructor loads any value, so Edit1Change can
// already run during loading.
void TFrPrsnInf::BuildControls() {
  // Top band: tax office, attached documents, the kind of address.
  EdNumInsp = DigitBox("EdNumInsp", 4);
  ButNumInsp = EllipsisButton("ButNumInsp", EdNumInsp);
  EdPrilDoc = DigitBox("EdPrilDoc", 3);
  LbNumInsp = BuddyLabel("LbNumInsp", EdNumInsp);
  LbPrilDoc = BuddyLabel("LbPrilDoc", EdPrilDoc);
  RadioGroup3 = Radios("RadioGroup3", 2, 2);

  // Middle band: the person.
  EdINN = DigitBox("EdINN", 12);
  EdFam = MaskedBox("EdFam", edtChar, 0);
  // The limit is set apart from MaskedBox, because passing 33 there would also fix the box's
  // width, and the name boxes have to stretch.
  EdFam->SetWholeLength(33);
  EdIm = MaskedBox("EdIm", edtChar, 0);
  EdIm->SetWholeLength(33);
  EdOtch = MaskedBox("EdOtch", edtChar, 0);
  // The names take what room there is beside the choices.
  for (QLineEdit* e : {EdFam, EdIm, EdOtch}) e->setMinimumWidth(e->fontMetrics().averageCharWidth() * 18);
  Edit1 = DateBox("Edit1");
  LbINN = BuddyLabel("LbINN", EdINN);
  LbFam = BuddyLabel("LbFam", EdFam);
  LbIm = BuddyLabel("LbIm", EdIm);
  LbOtch = BuddyLabel("LbOtch", EdOtch);
  LbBirth = BuddyLabel("LbBirth", Edit1);
  RadioGroup2 = Radios("RadioGroup2", 2, 2);
  RadioGroup1 = Radios("RadioGroup1", 1, 4);

  // Bottom band: the identity document.
  EdCodD = ShowBox("EdCodD");
  page_fields::SetWidthInChars(EdCodD, 3);
  EdVD = ShowBox("EdVD");
  BtVD = EllipsisButton("BtVD", EdVD);
  EdSD = new TMaskedDocEdit;
  EdSD->setObjectName(QStringLiteral("EdSD"));
  EdSD->setEnabled(false);
  page_fields::SetWidthInChars(EdSD, 20);
  // Hidden and out of the focus order, yet FDocNumber is bound to it, so a stored number passes
  // through loading and storing unchanged.
  EdND = MaskedBox("EdND", edtNone, 0);
  EdND->setVisible(false);
  EdND->setFocusPolicy(Qt::NoFocus);
  Edit2 = DateBox("Edit2");
  Edit1->setToolTip(kDateHint);
  Edit2->setToolTip(kDateHint);
  // The code and name boxes are disabled, so the label's buddy is the button, the one control of
  // the three that can take focus.
  LbVD = BuddyLabel("LbVD", BtVD);
  LbSD = BuddyLabel("LbSD", EdSD);
  LbND = BuddyLabel("LbND", EdSD);
  LbDateD = BuddyLabel("LbDateD", Edit2);

  connect(ButNumInsp, &QPushButton::clicked, this, &TFrPrsnInf::ButNumInspClick);
  connect(BtVD, &QPushButton::clicked, this, &TFrPrsnInf::BtVDClick);
  connect(Edit1, &TkvDEdit::Change, this, &TFrPrsnInf::Edit1Change);

  // Top band.
  auto* top = Band("Panel1");
  auto* topGrid = new QGridLayout;
  topGrid->addWidget(LbNumInsp, 0, 0);
  topGrid->addLayout(WithButton(EdNumInsp, ButNumInsp), 0, 1, Qt::AlignLeft);
  topGrid->addWidget(LbPrilDoc, 1, 0);
  topGrid->addWidget(EdPrilDoc, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
  topGrid->setColumnStretch(2, 1);
  auto* topRow = new QHBoxLayout(top);
  topRow->addLayout(topGrid, 1);
  topRow->addWidget(RadioGroup3, 0, Qt::AlignTop);

  // Middle band.
  auto* middle = Band("Panel2");
  auto* person = new QGridLayout;
  int row = 0;
  for (auto [label, box] : {std::pair<QLabel*, QWidget*>{LbINN, EdINN}, {LbFam, EdFam}, {LbIm, EdIm},
                            {LbOtch, EdOtch}, {LbBirth, Edit1}}) {
    person->addWidget(label, row, 0);
    const bool stretches = box == EdFam || box == EdIm || box == EdOtch;
    person->addWidget(box, row, 1, stretches ? Qt::Alignment() : Qt::AlignLeft);
    ++row;
  }
  // row is now 5, the first empty row; it takes the spare height, so the five filled rows stay
  // together at the top.
  person->setRowStretch(row, 1);
  auto* choices = new QVBoxLayout;
  choices->addWidget(RadioGroup2);
  choices->addWidget(RadioGroup1);
  choices->addStretch(1);
  auto* middleRow = new QHBoxLayout(middle);
  middleRow->addLayout(person, 1);
  middleRow->addLayout(choices);

  // Bottom band.
  auto* bottom = Band("Panel3");
  auto* doc = new QGridLayout(bottom);
  doc->addWidget(LbVD, 0, 0, 1, 3);
  auto* kind = new QHBoxLayout;
  kind->setSpacing(2);
  kind->addWidget(EdCodD);
  kind->addWidget(EdVD, 1);
  kind->addWidget(BtVD);
  doc->addLayout(kind, 1, 0, 1, 3);
  auto* seriesLabels = new QHBoxLayout;
  seriesLabels->addWidget(LbSD);
  seriesLabels->addStretch(1);
  seriesLabels->addWidget(LbND);
  seriesLabels->addStretch(2);
  auto* series = new QVBoxLayout;
  series->setSpacing(2);
  series->addLayout(seriesLabels);
  series->addWidget(EdSD);
  auto* issue = new QVBoxLayout;
  issue->setSpacing(2);
  issue->addWidget(LbDateD);
  issue->addWidget(Edit2);
  doc->addLayout(series, 2, 0, Qt::AlignLeft | Qt::AlignTop);
  doc->addLayout(issue, 2, 1, Qt::AlignLeft | Qt::AlignTop);
  doc->setColumnStretch(2, 1);
  doc->addWidget(EdND, 3, 0);
  doc->setRowStretch(4, 1);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(top);
  page->addWidget(middle);
  page->addWidget(bottom, 1);

  // Runs after the layouts are nested, since setTabOrder needs both widgets in the same window.
  // The disabled EdCodD and EdVD and the hidden EdND are left out.
  TabChain({EdNumInsp, ButNumInsp, EdPrilDoc, RadioGroup3, EdINN, EdFam, EdIm, EdOtch, Edit1, RadioGroup2,
            RadioGroup1, BtVD, EdSD, Edit2});
  SetTexts();
}

void TFrPrsnInf::SetTexts() {
  const bool en = LangEnglish;
  auto t = [en](const char* ru, const char* english) { return QString::fromUtf8(en ? english : ru); };
  setAccessibleName(t("Сведения о налогоплательщике", "Taxpayer"));
  SetLabel(LbNumInsp, t("В инспекцию ВИРН РФ", "Number of tax service"));
  SetLabel(LbPrilDoc, t("Количество документов, подтверждающих расходы или их копий",
                        "Number of documents (or copies) which confirm expenses"));
  // Has to follow SetLabel, because the fixed size is computed from the text of the current
  // language.
  WrapInTwoLines(LbPrilDoc);
  SetLabel(LbINN, t("ИНН", "INN"));
  SetLabel(LbFam, t("Фамилия", "Surname"));
  SetLabel(LbIm, t("Имя", "First name"));
  SetLabel(LbOtch, t("Отчество", "Patronymic"));
  SetLabel(LbBirth, t("Дата рождения", "Birthday"));
  SetLabel(LbVD, t("Код и вид документа, удостоверяющего личность", "ID (identification card)"));
  // LbSD and LbND share EdSD as their buddy. SetLabel would let the second text replace the first
  // as its accessible name, so the two are joined instead, giving "Series Number" in English.
  LbSD->setText(t("Серия", "Series"));
  LbND->setText(t("Номер", "Number"));
  EdSD->setAccessibleName(LbSD->text() + QLatin1Char(' ') + LbND->text());
  EdCodD->setAccessibleName(LbVD->text());
  EdVD->setAccessibleName(LbVD->text());
  ButNumInsp->setAccessibleName(LbNumInsp->text());
  SetLabel(LbDateD, t("Дата выдачи", "Date of ID Distribution"));
  RadioGroup1->setTitle(t("Декларация предоставлена мной:", "This Declaration represent by:"));
  // An item's position is the value stored in the declaration, so both languages must list the
  // choices in the same order: "Post" and "По почте" are both 2.
  RadioGroup1->SetItems(en ? QStringList{"Myself", "The agency of", "Post", "In file"}
                           : QStringList{"Лично", "Через доверенное лицо", "По почте", "В электронном виде"});
  RadioGroup2->setTitle(t("Пол", "Sex"));
  RadioGroup2->SetItems(en ? QStringList{"Male", "Female"} : QStringList{"Мужской", "Женский"});
  RadioGroup3->setTitle(t("По месту", "In the place of"));
  RadioGroup3->SetItems(en ? QStringList{"Residence", "Registration"} : QStringList{"Жительства", "Учета"});
}

void TFrPrsnInf::SwitchLanguage() {
  LangEnglish = !LangEnglish;
  SetTexts();
}

// The one table of which member belongs to which field: a new field on the page needs a line here
// to be both stored and compared. D is deduced as const or not from the argument, which lets
// HasEdits pass a read-only declaration.
template <class D, class F>
void TFrPrsnInf::ForEachField(D& decl, F&& f) const {
  auto& person = decl.Person;
  f(FINN, person.Info.INN);
  f(FSurname, person.Info.Surname);
  f(FFirstName, person.Info.FirstName);
  f(FPatronymic, person.Info.Patronymic);
  f(FBirthDate, person.Info.BirthDate);
  f(FDocCode, person.Doc.DocCode);
  f(FDocName, person.Doc.DocName);
  f(FDocSeriesNumber, person.Doc.DocSeriesNumber);
  f(FDocNumber, person.Doc.DocNumber);
  f(FDocIssueDate, person.Doc.DocIssueDate);
  f(FInspectionCode, decl.InspectionCode);
  f(FExpenseDocSheets, decl.ExpenseDocSheets);
  f(FSubmitWay, decl.SubmitWay);
  f(FSex, decl.Sex);
  f(FAddressKind, decl.AddressKind);
}

void TFrPrsnInf::StoreToDecl() {
  ForEachField(Decl(), [](const auto& kept, auto& field) { field = kept.Value(); });
}

bool TFrPrsnInf::HasEdits() const {
  bool edited = false;
  // Compares with the declaration rather than with the text first shown, so the answer is false
  // again after StoreToDecl. Once a difference is found, the || skips the remaining Value calls.
  ForEachField(std::as_const(Decl()), [&](const auto& kept, const auto& field) { edited = edited || kept.Value() != field; });
  return edited;
}

void TFrPrsnInf::BtVDClick() {
  TDocTypeFrm form(this);
  const auto line = TPickForm::Run(form);
  if (!line) return;
  EdCodD->setText(reference_lists::DocCodeOf(*line));
  EdVD->setText(reference_lists::DocNameOf(*line));
  // The old number was entered for the earlier choice, so it goes before the new mask arrives,
  // even when the same type is picked again.
  EdSD->clear();
  EdSD->SetEditType(reference_lists::DocMaskAt(form.SelectedPosition()));
  // A disabled box cannot take focus, so enabling comes first.
  EdSD->setEnabled(true);
  EdSD->setFocus();
}

void TFrPrsnInf::ButNumInspClick() {
  TCodInspFrm form(this);
  if (const auto line = TPickForm::Run(form)) EdNumInsp->setText(reference_lists::TaxOfficeCodeOf(*line));
}

void TFrPrsnInf::Edit1Change() {
  // A date that is not correct is ignored, so the issue date keeps its last bound while the user
  // is still typing. After a correct one, Recheck judges the issue date already entered against
  // the new bound.
  if (!Edit1->IsCorr()) return;
  Edit2->SetMinDate(Edit1->SDate());
  Edit2->Recheck();
}
