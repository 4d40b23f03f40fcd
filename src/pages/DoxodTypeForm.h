#pragma once
#include "pages/PickForm.h"

class QTreeWidget;

// The income codes, read from their list file each time the dialog is made,
// one item a line in a list view under the header "Код ... Доход".
class TDoxodTypeFrm : public TPickForm {
  Q_OBJECT
public:
  explicit TDoxodTypeFrm(QWidget* parent = nullptr);

  std::optional<QString> SelectedLine() const override;
  void SelectLine(int position) override;
  int LineCount() const override;

  QTreeWidget* ListView1;
};
