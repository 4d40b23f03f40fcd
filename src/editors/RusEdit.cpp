/*
 * Constructs the address box, whose text is judged by its TRusEditRule.
 */
#include "editors/RusEdit.h"

TRusEdit::TRusEdit(QWidget* parent) : TFilteredEdit(parent) {}
