/*
 * Implements the radio group on top of an exclusive QButtonGroup whose button ids equal the item
 * positions, so the group itself holds the value and no separate index is kept. SetItems() makes
 * the buttons, Arrange() puts them in the grid, and each change of the checked button leads to
 * TabToChecked(), which moves the tab stop.
 */
#include "pages/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <QScopeGuard>

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), FGrid(new QGridLayout(this)), FGroup(new QButtonGroup(this)) {
  FGrid->setContentsMargins(8, 2, 8, 4);
  FGrid->setVerticalSpacing(2);
  FGroup->setExclusive(true);
  // idClicked does not follow setChecked(), so SetItemIndex() emits no Click(); idToggled does
  // follow it, which keeps the tab stop right in both cases.
  connect(FGroup, &QButtonGroup::idClicked, this, [this](int) { emit Click(); });
  connect(FGroup, &QButtonGroup::idToggled, this, [this](int, bool) { TabToChecked(); });
}

void TRadioGroup::SetColumns(int columns) {
  FColumns = std::max(1, columns);
  Arrange();
}

void TRadioGroup::SetItems(const QStringList& items) {
  if (static_cast<int>(FButtons.size()) != items.size()) {
    // Read before the buttons go, because the group forgets a deleted button.
    const int checked = ItemIndex();
    for (QRadioButton* b : FButtons) delete b;
    FButtons.clear();
    for (int i = 0; i < items.size(); ++i) {
      auto* b = new QRadioButton(this);
      b->setObjectName(objectName() + QStringLiteral("_%1").arg(i));
      FGroup->addButton(b, i);
      FButtons.push_back(b);
    }
    Arrange();
    SetItemIndex(checked);
    TabToChecked();
  }
  for (int i = 0; i < items.size(); ++i) FButtons[static_cast<std::size_t>(i)]->setText(items[i]);
}

void TRadioGroup::TabToChecked() {
  // Tab stops once in the group, at its checked item; the arrows move between items.
  const int checked = std::max(ItemIndex(), 0);
  for (int i = 0; i < Count(); ++i)
    FButtons[static_cast<std::size_t>(i)]->setFocusPolicy(i == checked ? Qt::StrongFocus : Qt::ClickFocus);
}

void TRadioGroup::Arrange() {
  const int n = Count();
  // Rounds up: 5 items in 2 columns give 3 rows, so items 0-2 fill the first column and 3-4 the
  // second.
  const int rows = (n + FColumns - 1) / FColumns;
  for (int i = 0; i < n; ++i) FGrid->addWidget(FButtons[static_cast<std::size_t>(i)], i % rows, i / rows);
}

int TRadioGroup::ItemIndex() const { return FGroup->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  if (index >= 0 && index < Count()) {
    FButtons[static_cast<std::size_t>(index)]->setChecked(true);
    return;
  }
  const auto tabBack = qScopeGuard([this] { TabToChecked(); });
  // An exclusive group keeps one button checked; let go of it for a moment.
  if (QAbstractButton* b = FGroup->checkedButton()) {
    FGroup->setExclusive(false);
    b->setChecked(false);
    FGroup->setExclusive(true);
  }
}
