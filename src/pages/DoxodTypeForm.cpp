/*
 * Fills a one-column tree view from the lines of the income code list and hands back the line the
 * user picked. Construction does all the loading and layout; afterwards the dialog is driven
 * through SelectedLine, SelectLine and LineCount. A line too long to show whole is displayed in
 * its shown form and keeps its full text under kWholeLineRole, so the caller receives the line as
 * read.
 */
#include "pages/DoxodTypeForm.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "pages/ReferenceLists.h"

TDoxodTypeFrm::TDoxodTypeFrm(QWidget* parent) : TPickForm(parent), ListView1(new QTreeWidget) {
  setObjectName(QStringLiteral("DoxodTypeFrm"));
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setColumnCount(1);
  ListView1->setHeaderLabels({QStringLiteral("Код                        Доход")});
  ListView1->header()->setSectionResizeMode(QHeaderView::Stretch);
  ListView1->header()->setSectionsClickable(false);
  ListView1->setRootIsDecorated(false);
  ListView1->setUniformRowHeights(true);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setTextElideMode(Qt::ElideRight);
  ChooseOnDoubleClick(ListView1);

  const QStringList lines = reference_lists::ReadListFile(parent, reference_lists::kIncomeCodesFile);
  QList<QTreeWidgetItem*> items;
  items.reserve(lines.size());
  for (const QString& line : lines) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, reference_lists::ShownLine(line));
    if (line.size() > reference_lists::kShownChars) item->setData(0, kWholeLineRole, line);
    items << item;
  }
  // The items are made without a parent; the view takes ownership of them here, in one batch.
  ListView1->addTopLevelItems(items);
  ListView1->setCurrentItem(nullptr);
  ListView1->clearSelection();

  const QFontMetrics fm = ListView1->fontMetrics();
  ListView1->setMinimumSize(std::max(WidthFor(ListView1, lines), fm.averageCharWidth() * 50), fm.height() * 20);
  FLayout->addWidget(ListView1, 1);
  FLayout->addWidget(FButtons);
}

std::optional<QString> TDoxodTypeFrm::SelectedLine() const {
  const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  // An invalid variant means the line was short enough to show, so the item's own text is already
  // complete.
  const QVariant whole = selected.first()->data(0, kWholeLineRole);
  return whole.isValid() ? whole.toString() : selected.first()->text(0);
}

void TDoxodTypeFrm::SelectLine(int position) {
  if (position < 0 || position >= ListView1->topLevelItemCount()) {
    ListView1->clearSelection();
    return;
  }
  ListView1->setCurrentItem(ListView1->topLevelItem(position), 0, QItemSelectionModel::ClearAndSelect);
}

int TDoxodTypeFrm::LineCount() const { return ListView1->topLevelItemCount(); }
