#pragma once
#include "pages/PickForm.h"

// The regions of the Russian Federation, for the region code of the address.
class TCodRegFrm : public TListBoxPickForm {
  Q_OBJECT
public:
  explicit TCodRegFrm(QWidget* parent = nullptr);
  QListWidget* CodRegListBox;
};
