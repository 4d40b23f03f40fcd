#include "pages/CodRegForm.h"

#include <QLayout>
#include <QListWidget>

#include "pages/ReferenceLists.h"

TCodRegFrm::TCodRegFrm(QWidget* parent) : TListBoxPickForm(parent, QStringLiteral("CodRegListBox"), 8) {
  setObjectName(QStringLiteral("CodRegFrm"));
  CodRegListBox = ListBox();
  SetLines(reference_lists::RegionLines());
  // A window of fixed size, wide enough for the longest name.
  CodRegListBox->setFixedSize(WidthFor(CodRegListBox, reference_lists::RegionLines()),
                               CodRegListBox->fontMetrics().height() * 18);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}
