#include "editors/MaskedEdit.h"

#include "model/Codepage.h"
#include "model/Money.h"

#include <algorithm>

namespace {

constexpr char kDecimalSeparator = '.';

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

TMaskedEdit::TMaskedEdit(QWidget* parent) : TFilteredEdit(parent) {}

bool TMaskedEdit::IsAmountWithinLimits(const std::string& text) const {
  if (!Money::Parse(text)) return false;
  const std::size_t sep = text.find(kDecimalSeparator);
  const std::size_t whole = sep == std::string::npos ? text.size() : sep;
  if (FWholeLength != 0 && whole > FWholeLength) return false;
  if (FFractionalLength != 0 && sep != std::string::npos && text.size() - sep - 1 > FFractionalLength)
    return false;
  return true;
}

std::optional<char> TMaskedEdit::TypedCharacter(char ch) {
  const auto current = To1251(text());
  if (!current) return std::nullopt;
  const std::string& t = *current;
  // Length tests count the whole text: a selection is not taken away first.
  switch (FEditType) {
    case edtCurrency: {
      if (ch == ',' || ch == '.') {
        if (t.find(kDecimalSeparator) != std::string::npos) return std::nullopt;
        return kDecimalSeparator;
      }
      if (!IsDigit(ch)) return std::nullopt;
      const std::size_t caret = std::min<std::size_t>(cursorPosition(), t.size());
      const std::string candidate = t.substr(0, caret) + ch + t.substr(caret);
      if (!IsAmountWithinLimits(candidate)) return std::nullopt;
      return ch;
    }
    case edtDigital:
      if (!IsDigit(ch) || !FitsLength(t.size() + 1)) return std::nullopt;
      return ch;
    case edtChar:
      if (IsDigit(ch) || !FitsLength(t.size() + 1)) return std::nullopt;
      return ch;
    case edtNone:
      if (!FitsLength(t.size() + 1)) return std::nullopt;
      return ch;
  }
  return std::nullopt;
}

bool TMaskedEdit::IsRefused(const std::string& t) const {
  switch (FEditType) {
    case edtCurrency:
      if (codepage::Trim(t).empty()) {
        // Blanks are emptied afterwards; only the limit applies here.
        return FWholeLength != 0 && t.size() > FWholeLength;
      }
      return !IsAmountWithinLimits(t);
    case edtDigital:
      return !FitsLength(codepage::Trim(t).size()) || !std::all_of(t.begin(), t.end(), IsDigit);
    case edtChar:
      return !FitsLength(t.size()) || std::any_of(t.begin(), t.end(), IsDigit);
    case edtNone:
      return !FitsLength(t.size());
  }
  return true;
}

void TMaskedEdit::PutBack(const QString& text) {
  FReverting = true;
  PutText(text, CaretBeforeChange());
  FReverting = false;
}

void TMaskedEdit::TextChanged() {
  if (!FReverting) {
    const auto t = To1251(text());
    if (!t || IsRefused(*t))
      PutBack(FLastText);
    else if (FEditType == edtCurrency && !t->empty() && codepage::Trim(*t).empty())
      PutBack(QString());
  }
  // The nested pass of a put-back has already reported it.
  if (text() != FLastText) emit Change();
  FLastText = text();
}
