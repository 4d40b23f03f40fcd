#pragma once
#include "pages/PickForm.h"

// The kinds of identity document, for the taxpayer's document.
class TDocTypeFrm : public TListBoxPickForm {
  Q_OBJECT
public:
  explicit TDocTypeFrm(QWidget* parent = nullptr);
  QListWidget* TypDocListBox;
  // Position of the selected line, -1 without one.
  int SelectedPosition() const;
};
