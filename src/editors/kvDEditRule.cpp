#include "editors/kvDEditRule.h"

#include "model/Date.h"

#include <algorithm>

namespace {

constexpr std::size_t kDateLength = 10;
constexpr std::size_t kFirstPoint = 2;
constexpr std::size_t kSecondPoint = 5;

// The part of a text from `pos` on; empty past its end.
std::string From(const std::string& s, std::size_t pos) { return pos < s.size() ? s.substr(pos) : std::string(); }
std::string Upto(const std::string& s, std::size_t n) { return s.substr(0, std::min(n, s.size())); }

std::optional<TDate> Parse(std::string_view utf8) {
  const auto bytes = textrule::To1251(utf8);
  if (!bytes) return std::nullopt;
  return ParseDate(*bytes);
}

}  // namespace

bool TkvDEditRule::HasMaskShape(std::string_view t) {
  return t.size() == kDateLength && t[kFirstPoint] == '.' && t[kSecondPoint] == '.' &&
         std::count(t.begin(), t.end(), '.') == 2;
}

bool TkvDEditRule::IsDateText(std::string_view t) {
  if (!HasMaskShape(t)) return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (i != kFirstPoint && i != kSecondPoint && t[i] != ' ' && !textrule::IsDigit(t[i])) return false;
  return true;
}

TTypedOver TkvDEditRule::TypedOverSelection(const std::string& t, std::size_t from, std::size_t to, char ch) const {
  // Anything but a date in its mask is left to the change rules.
  if (!HasMaskShape(t)) return {};
  if (!textrule::IsDigit(ch)) return {true, std::nullopt, from};
  std::string s = t;
  std::optional<std::size_t> place;
  for (std::size_t i = from; i < to; ++i) {
    if (i == kFirstPoint || i == kSecondPoint) continue;
    s[i] = ' ';
    if (!place) place = i;
  }
  // A lone point selected: the digit goes where typing at the point puts it.
  if (!place) place = to;
  if (*place >= kDateLength) return {true, std::nullopt, from};
  s[*place] = ch;
  return {true, s, *place + 1};
}

TTextRule::TTyped1251 TkvDEditRule::TypedCharacter(const std::string&, std::size_t, char ch) const {
  if (!textrule::IsDigit(ch)) return {};
  return {{}, ch};
}

TJudgedText TkvDEditRule::JudgeChange(const std::optional<std::string>& text, std::size_t caret,
                                      std::size_t caretBefore) const {
  if (!text) return PutBack(caretBefore);
  const std::string& t = *text;
  const std::string last = textrule::To1251(LastText()).value_or(std::string(kEmptyMask));
  const std::size_t c = std::min(caret, t.size());
  std::string s;
  std::size_t at = c;
  if (t.empty()) {
    s = kEmptyMask;
    at = 0;
  } else if (t.size() == kDateLength - 1) {
    // One character went: put a blank, or the point, back in its place.
    s = t;
    s.insert(c, 1, c == kFirstPoint || c == kSecondPoint ? '.' : ' ');
  } else if (t.size() == kDateLength + 1) {
    // One digit went in before the caret: it overwrites the mask position,
    // stepping over a point.
    if (c == 0) {
      s = last;
    } else if (c == kFirstPoint + 1 || c == kSecondPoint + 1) {
      s = Upto(last, c) + t[c - 1] + From(last, c + 1);
      at = c + 1;
    } else if (c == kDateLength + 1) {
      s = last;
      at = kDateLength;
    } else {
      s = Upto(last, c - 1) + t[c - 1] + From(last, c);
    }
  } else if (t.size() == kDateLength) {
    s = t;
  } else {
    return PutBack(caretBefore);
  }
  // A selection typed or pasted over can make any of the above shift a point,
  // and a paste can bring in a letter.
  if (!IsDateText(s)) return PutBack(caretBefore);
  if (s == t) return Keep();
  return Show(s, at);
}

int TkvDEditRule::Commit(std::string_view shown, bool put) {
  TTextRule::Commit(shown, put);
  Validate();
  return put ? 2 : 1;
}

void TkvDEditRule::Recheck() { Validate(); }

void TkvDEditRule::Validate() {
  FIsCorr = false;
  const auto date = Parse(LastText());
  const auto lo = Parse(MinDate);
  const auto hi = Parse(MaxDate);
  FColour = TDateColour::Red;
  if (date && lo && hi) {
    if (*lo <= *date && *date <= *hi) {
      FIsCorr = true;
      FColour = TDateColour::Black;
    } else {
      FColour = TDateColour::Blue;
    }
  }
  if (LastText().find(' ') != std::string::npos) {
    FIsCorr = false;
    FColour = TDateColour::Red;
  }
  FSDate = FColour == TDateColour::Black ? LastText() : std::string(kEmptyMask);
}
