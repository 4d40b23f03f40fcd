/*
 * Builds a pick list of tax offices from the lines of their list file.
 */
#include "pages/CodInspForm.h"

#include <QListWidget>

#include "pages/ReferenceLists.h"

TCodInspFrm::TCodInspFrm(QWidget* parent) : TListBoxPickForm(parent, QStringLiteral("ListBox1"), 6) {
  setObjectName(QStringLiteral("CodInspFrm"));
  ListBox1 = ListBox();
  const QStringList lines = reference_lists::ReadListFile(parent, reference_lists::kTaxOfficesFile);
  SetLines(lines);
  const QFontMetrics fm = ListBox1->fontMetrics();
  // The 40 character minimum keeps the list usable when the file gives few or short lines.
  ListBox1->setMinimumSize(std::max(WidthFor(ListBox1, lines), fm.averageCharWidth() * 40), fm.height() * 20);
}
