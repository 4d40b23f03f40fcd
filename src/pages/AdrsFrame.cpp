/*
 * Builds the address page and carries its texts between the boxes and the declaration's person.
 * The constructor creates the controls and then hands each box, with its declaration text, to a
 * kept-text member. Storing and edit detection go through those members by way of one shared
 * visitor, so both cover the same fields. Switching the language rewrites captions and accessible
 * names and leaves the box contents alone.
 */
#include "pages/AdrsFrame.h"

#include <utility>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "editors/MaskedEdit.h"
#include "editors/RusEdit.h"
#include "model/DeclClass.h"
#include "pages/CodRegForm.h"
#include "pages/PageLayout.h"
#include "pages/ReferenceLists.h"

using namespace page_layout;

namespace {

// The box is created without a parent; it gets one when the layout holding it is installed on a
// widget. maxLength serves both as the input limit and as the visible width.
TRusEdit* RusBox(const char* name, int maxLength) {
  auto* e = new TRusEdit;
  e->setObjectName(QString::fromLatin1(name));
  e->setMaxLength(maxLength);
  page_fields::SetWidthInChars(e, maxLength);
  return e;
}

}  // namespace

// BuildControls has to run before the Show calls, since the box pointers have no value until then.
// Each Show pairs a box with one field, and ForEachField must list the same pairs, or a text would
// be shown here and stored into another field.
TFrAdrs::TFrAdrs(QWidget* owner, TDeclClass** declRef, bool langEnglish) : TFrBase(owner, declRef, langEnglish) {
  setObjectName(QStringLiteral("FrAdrs"));
  BuildControls();

  const TPerson& person = Decl().Person;
  const TPersonAddress& a = person.Address;
  FForeignAddress.Show(EdZagrAdrs, a.ForeignAddress);
  FPostIndex.Show(EdPostInd, a.PostIndex);
  FRegionCode.Show(EdCodReg, a.RegionCode);
  FDistrict.Show(EdRay, a.District);
  FCity.Show(EdGor, a.City);
  FSettlement.Show(EdPunkt, a.Settlement);
  FStreet.Show(EdUl, a.Street);
  FHouse.Show(EdDom, a.House);
  FBuilding.Show(EdKorp, a.Building);
  FFlat.Show(EdKv, a.Flat);
  FHomeCode.Show(EdHPC, person.HomePhone.PhoneCode);
  FHomeNumber.Show(EdHPN, person.HomePhone.PhoneNumber);
  FWorkCode.Show(EdWPC, person.WorkPhone.PhoneCode);
  FWorkNumber.Show(EdWPN, person.WorkPhone.PhoneNumber);
}

// The order matters: boxes come first because the labels take them as buddies, then the layouts
// place both, and the tab chain and captions come last because they use the finished controls.
void TFrAdrs::BuildControls() {
  EdZagrAdrs = MaskedBox("EdZagrAdrs", edtNone, 0);
  EdZagrAdrs->SetWholeLength(136);
  EdPostInd = DigitBox("EdPostInd", 6);
  EdCodReg = DigitBox("EdCodReg", 2);
  page_fields::SetWidthInChars(EdCodReg, 3);
  CodRegBt = EllipsisButton("CodRegBt", EdCodReg);
  EdGor = RusBox("EdGor", 33);
  EdRay = RusBox("EdRay", 33);
  EdPunkt = RusBox("EdPunkt", 26);
  EdUl = RusBox("EdUl", 28);
  EdDom = RusBox("EdDom", 7);
  EdKorp = RusBox("EdKorp", 8);
  EdKv = DigitBox("EdKv", 4);
  EdHPC = DigitBox("EdHPC", 5);
  EdHPN = DigitBox("EdHPN", 7);
  EdWPC = DigitBox("EdWPC", 5);
  EdWPN = DigitBox("EdWPN", 7);

  LbZagrAdrs = BuddyLabel("LbZagrAdrs", EdZagrAdrs);
  LbZagrAdrs->setWordWrap(true);
  // Heads the whole group of Russian address boxes, so it has no single box as its buddy.
  LbRFAdrs = BuddyLabel("LbRFAdrs", nullptr);
  LbRFAdrs->setWordWrap(true);
  LbPostInd = BuddyLabel("LbPostInd", EdPostInd);
  LbCodReg = BuddyLabel("LbCodReg", EdCodReg);
  LbGor = BuddyLabel("LbGor", EdGor);
  LbRay = BuddyLabel("LbRay", EdRay);
  LbPunkt = BuddyLabel("LbPunkt", EdPunkt);
  LbUl = BuddyLabel("LbUl", EdUl);
  LbDom = BuddyLabel("LbDom", EdDom);
  LbKorp = BuddyLabel("LbKorp", EdKorp);
  LbKv = BuddyLabel("LbKv", EdKv);
  LbHP = BuddyLabel("LbHP", EdHPC);
  LbWP = BuddyLabel("LbWP", EdWPC);

  connect(CodRegBt, &QPushButton::clicked, this, &TFrAdrs::CodRegBtClick);

  auto* top = Band("Panel1");
  auto* topColumn = new QVBoxLayout(top);
  topColumn->setSpacing(2);
  topColumn->addWidget(LbZagrAdrs);
  topColumn->addWidget(EdZagrAdrs);

  auto* rest = Band("Panel2");
  auto* grid = new QGridLayout;
  grid->setVerticalSpacing(4);
  int row = 0;
  // Each call fills the next grid row, label left and boxes right, so the order of the calls below
  // is the order on the page.
  auto add = [&](QLabel* label, QLayout* boxes) {
    grid->addWidget(label, row, 0);
    grid->addLayout(boxes, row, 1, Qt::AlignLeft);
    ++row;
  };
  auto one = [](QWidget* box) {
    auto* l = new QHBoxLayout;
    l->addWidget(box);
    return l;
  };
  // Index and region share a row: both are short.
  auto* indexRow = new QHBoxLayout;
  indexRow->setSpacing(6);
  indexRow->addWidget(EdPostInd);
  indexRow->addSpacing(16);
  indexRow->addWidget(LbCodReg);
  indexRow->addLayout(WithButton(EdCodReg, CodRegBt));
  indexRow->addStretch(1);
  add(LbPostInd, indexRow);
  add(LbGor, one(EdGor));
  add(LbRay, one(EdRay));
  add(LbPunkt, one(EdPunkt));
  add(LbUl, one(EdUl));
  add(LbDom, one(EdDom));
  add(LbKorp, one(EdKorp));
  add(LbKv, one(EdKv));
  // The helper that sets a button beside its box is used here to put the dialling code and the
  // number side by side.
  add(LbHP, WithButton(EdHPC, EdHPN));
  add(LbWP, WithButton(EdWPC, EdWPN));
  grid->setColumnStretch(1, 1);
  auto* restColumn = new QVBoxLayout(rest);
  restColumn->addWidget(LbRFAdrs);
  restColumn->addLayout(grid);
  restColumn->addStretch(1);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(top);
  page->addWidget(rest, 1);

  // Follows the rows from top to bottom, with the region button straight after its box. A box
  // added to the page has to be added here as well.
  TabChain({EdZagrAdrs, EdPostInd, EdCodReg, CodRegBt, EdGor, EdRay, EdPunkt, EdUl, EdDom, EdKorp, EdKv, EdHPC,
            EdHPN, EdWPC, EdWPN});
  SetTexts();
}

// Runs at the end of BuildControls and again on each language switch, so it may only set texts and
// must not create anything.
void TFrAdrs::SetTexts() {
  const bool en = LangEnglish;
  auto t = [en](const char* ru, const char* english) { return QString::fromUtf8(en ? english : ru); };
  setAccessibleName(t("Адрес и телефоны", "Address and telephones"));
  SetLabel(LbZagrAdrs, t("Адрес жительства в стране, резидентом которой является декларант", "Address in your home country"));
  SetLabel(LbRFAdrs, t("Адрес места жительства или ведения деятельности в Российской Федерации", "Home or work address in Russia"));
  SetLabel(LbPostInd, t("Почтовый индекс", "ZIP code"));
  SetLabel(LbCodReg, t("Код региона", "Area"));
  SetLabel(LbGor, t("Город", "City"));
  SetLabel(LbRay, t("Район", "District"));
  SetLabel(LbPunkt, t("Населенный пункт (село, поселок и т.п.)", "Town"));
  SetLabel(LbUl, t("Улица (проспект, переулок и т.д.)", "Street"));
  SetLabel(LbDom, t("Номер дома", "House"));
  SetLabel(LbKorp, t("Номер корпуса (строения, владения)", "Building"));
  SetLabel(LbKv, t("Квартира", "Flat"));
  SetLabel(LbHP, t("Код и номер домашнего телефона", "Home phone (with code)"));
  SetLabel(LbWP, t("Код и номер служебного телефона", "Work phone (with code)"));
  // The region button and the two number boxes have no label of their own: the phone labels are
  // buddies of the code boxes. They borrow the caption text, so this must follow the SetLabel
  // calls to pick up the new language.
  CodRegBt->setAccessibleName(LbCodReg->text());
  EdHPN->setAccessibleName(LbHP->text());
  EdWPN->setAccessibleName(LbWP->text());
}

void TFrAdrs::SwitchLanguage() {
  LangEnglish = !LangEnglish;
  SetTexts();
}

// The one list of which kept text belongs to which field. P is deduced as const or non-const, so
// the same list serves reading in HasEdits and writing in StoreToDecl. A field left out here would
// be neither saved nor noticed as edited.
template <class P, class F>
void TFrAdrs::ForEachField(P& person, F&& f) const {
  auto& a = person.Address;
  f(FForeignAddress, a.ForeignAddress);
  f(FPostIndex, a.PostIndex);
  f(FRegionCode, a.RegionCode);
  f(FDistrict, a.District);
  f(FCity, a.City);
  f(FSettlement, a.Settlement);
  f(FStreet, a.Street);
  f(FHouse, a.House);
  f(FBuilding, a.Building);
  f(FFlat, a.Flat);
  f(FHomeCode, person.HomePhone.PhoneCode);
  f(FHomeNumber, person.HomePhone.PhoneNumber);
  f(FWorkCode, person.WorkPhone.PhoneCode);
  f(FWorkNumber, person.WorkPhone.PhoneNumber);
}

// Writes every field of the page, edited or not, over what the declaration holds.
void TFrAdrs::StoreToDecl() {
  ForEachField(Decl().Person, [](const auto& kept, auto& field) { field = kept.Value(); });
}

// Compares with the declaration as it is now, not with a copy taken when the page opened. as_const
// makes the fields read-only for the visitor; once a difference is found, the remaining pairs are
// visited but no longer compared.
bool TFrAdrs::HasEdits() const {
  bool edited = false;
  ForEachField(std::as_const(Decl().Person),
               [&](const auto& kept, const auto& field) { edited = edited || kept.Value() != field; });
  return edited;
}

// When the pick form returns no line, the box keeps its text. Otherwise the code taken from the
// chosen line goes into the box; the declaration is not written here.
void TFrAdrs::CodRegBtClick() {
  TCodRegFrm form(this);
  if (const auto line = TPickForm::Run(form)) EdCodReg->setText(reference_lists::RegionCodeOf(*line));
}
