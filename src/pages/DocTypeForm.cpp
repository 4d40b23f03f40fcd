/*
 * Offers the identity document kinds as a pick list and reports which line is selected.
 */
#include "pages/DocTypeForm.h"

#include <QListWidget>

#include "pages/ReferenceLists.h"

TDocTypeFrm::TDocTypeFrm(QWidget* parent) : TListBoxPickForm(parent, QStringLiteral("TypDocListBox"), 12) {
  setObjectName(QStringLiteral("DocTypeFrm"));
  TypDocListBox = ListBox();
  SetLines(reference_lists::DocTypeLines());
  TypDocListBox->setMinimumSize(WidthFor(TypDocListBox, reference_lists::DocTypeLines()),
                                TypDocListBox->fontMetrics().height() * 19);
}

int TDocTypeFrm::SelectedPosition() const {
  // Asks for the selection, not the current row, because a list can have a current row with
  // nothing selected.
  const QList<QListWidgetItem*> selected = TypDocListBox->selectedItems();
  return selected.isEmpty() ? -1 : TypDocListBox->row(selected.first());
}
