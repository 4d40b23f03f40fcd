#include "editors/RusEdit.h"

#include <algorithm>

namespace {

// "Ё" and "ё" lie outside the bytes 192..255 and are not admitted.
bool IsAdmitted(char ch) {
  const auto b = static_cast<unsigned char>(ch);
  return b == ' ' || b == '-' || b == '/' || (b >= '0' && b <= '9') || b >= 192;
}

}  // namespace

TRusEdit::TRusEdit(QWidget* parent) : TFilteredEdit(parent) {}

std::optional<char> TRusEdit::TypedCharacter(char ch) {
  if (!IsAdmitted(ch)) return std::nullopt;
  return ch;
}

void TRusEdit::TextChanged() {
  const auto t = To1251(text());
  if (!t || !std::all_of(t->begin(), t->end(), IsAdmitted)) {
    // The clearing is a change of its own and reports itself.
    PutText(QString(), 0);
    return;
  }
  emit Change();
}
