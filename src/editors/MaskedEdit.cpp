#include "editors/MaskedEdit.h"

TMaskedEdit::TMaskedEdit(QWidget* parent) : TFilteredEdit(parent) {}
