#include "editors/MaskedEditRule.h"

#include "model/Codepage.h"
#include "model/Money.h"

#include <algorithm>

namespace {

constexpr char kDecimalSeparator = '.';

using textrule::IsDigit;

}  // namespace

bool TMaskedEditRule::IsAmountWithinLimits(const std::string& text) const {
  if (!Money::Parse(text)) return false;
  const std::size_t sep = text.find(kDecimalSeparator);
  const std::size_t whole = sep == std::string::npos ? text.size() : sep;
  if (WholeLength != 0 && whole > WholeLength) return false;
  if (FractionalLength != 0 && sep != std::string::npos && text.size() - sep - 1 > FractionalLength)
    return false;
  return true;
}

TTextRule::TTyped1251 TMaskedEditRule::TypedCharacter(const std::string& t, std::size_t caret, char ch) const {
  // Length tests count the whole text: a selection is not taken away first.
  switch (EditType) {
    case edtCurrency: {
      if (ch == ',' || ch == '.') {
        if (t.find(kDecimalSeparator) != std::string::npos) return {};
        return {{}, kDecimalSeparator};
      }
      if (!IsDigit(ch)) return {};
      const std::string candidate = t.substr(0, caret) + ch + t.substr(caret);
      if (!IsAmountWithinLimits(candidate)) return {};
      return {{}, ch};
    }
    case edtDigital:
      if (!IsDigit(ch) || !FitsLength(t.size() + 1)) return {};
      return {{}, ch};
    case edtChar:
      if (IsDigit(ch) || !FitsLength(t.size() + 1)) return {};
      return {{}, ch};
    case edtNone:
      if (!FitsLength(t.size() + 1)) return {};
      return {{}, ch};
  }
  return {};
}

bool TMaskedEditRule::IsRefused(const std::string& t) const {
  switch (EditType) {
    case edtCurrency:
      if (codepage::Trim(t).empty()) {
        // Blanks are emptied afterwards; only the limit applies here.
        return WholeLength != 0 && t.size() > WholeLength;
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

TJudgedText TMaskedEditRule::JudgeChange(const std::optional<std::string>& t, std::size_t,
                                         std::size_t caretBefore) const {
  if (!t || IsRefused(*t)) return PutBack(caretBefore);
  if (EditType == edtCurrency && !t->empty() && codepage::Trim(*t).empty()) return Show("", caretBefore);
  return Keep();
}
