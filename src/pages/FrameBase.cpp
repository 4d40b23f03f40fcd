/*
 * Keeps the address of the declaration pointer, which Decl() follows anew on each call.
 */
#include "pages/FrameBase.h"

TFrBase::TFrBase(QWidget* owner, TDeclClass** declRef, bool langEnglish)
    : QWidget(owner), LangEnglish(langEnglish), FDeclRef(declRef) {}
