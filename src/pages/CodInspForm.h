#pragma once
#include "pages/PickForm.h"

// The tax offices, read from their list file each time the dialog is made.
class TCodInspFrm : public TListBoxPickForm {
  Q_OBJECT
public:
  explicit TCodInspFrm(QWidget* parent = nullptr);
  QListWidget* ListBox1;
};
