/*
 * Only passes the parent on; the mask's work is done by FRule.
 */
#include "editors/MaskedDocEdit.h"

TMaskedDocEdit::TMaskedDocEdit(QWidget* parent) : TFilteredEdit(parent) {}
