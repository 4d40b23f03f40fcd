/*
 * Validates, parses and prints dates as dd.mm.yyyy, with an optional hh:mm:ss part when parsing.
 * Parsers check length and separators first, then digits, then ranges, and ParseDateTime leaves
 * its first ten characters to ParseDate.
 */
#include "model/Date.h"

#include <cstdio>

namespace {

// Does no bounds check: the callers have already fixed the length of the text. Signs and blanks
// are refused.
bool Digits(std::string_view s, std::size_t pos, std::size_t n, int& value) {
  value = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Century years are leap only when divisible by 400: 2000 has 29 February, 1900 does not.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

std::optional<TDate> ParseDate(std::string_view text) {
  if (text.size() != 10 || text[2] != '.' || text[5] != '.') return std::nullopt;
  TDate d;
  if (!Digits(text, 0, 2, d.Day) || !Digits(text, 3, 2, d.Month) || !Digits(text, 6, 4, d.Year)) return std::nullopt;
  if (!IsValidDate(d.Year, d.Month, d.Day)) return std::nullopt;
  return d;
}

std::optional<TDateTime> ParseDateTime(std::string_view text) {
  if (text.size() != 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':') return std::nullopt;
  auto date = ParseDate(text.substr(0, 10));
  if (!date) return std::nullopt;
  TDateTime t;
  t.Date = *date;
  if (!Digits(text, 11, 2, t.Hour) || !Digits(text, 14, 2, t.Minute) || !Digits(text, 17, 2, t.Second)) return std::nullopt;
  if (t.Hour > 23 || t.Minute > 59 || t.Second > 59) return std::nullopt;
  return t;
}

std::string FormatDate(const TDate& date) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", date.Day, date.Month, date.Year);
  return buf;
}
