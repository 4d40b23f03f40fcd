#pragma once
#include <compare>
#include <optional>
#include <string>
#include <string_view>

// A calendar date; the program's texts hold dates as "dd.mm.yyyy".
struct TDate {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  constexpr auto operator<=>(const TDate&) const = default;
};

// A moment, for the export file's stamps.
struct TDateTime {
  TDate Date;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
};

// Strictly "dd.mm.yyyy": two digits, ".", two digits, ".", four digits, and a
// real calendar day (years 1..9999). Anything else, the empty mask "  .  .    "
// included, is no date.
std::optional<TDate> ParseDate(std::string_view text);
// "dd.mm.yyyy hh:mm:ss" with the same strictness (hours 0..23).
std::optional<TDateTime> ParseDateTime(std::string_view text);
std::string FormatDate(const TDate& date);
bool IsValidDate(int year, int month, int day);
