#include "system/Clock.h"

#include <algorithm>
#include <ctime>

namespace {
std::function<TDateTime()>& Override() {
  static std::function<TDateTime()> now;
  return now;
}
}  // namespace

namespace clock_source {

// Local time, by the system's own zone rules; no Qt, so that the
// command-line tool can read it too.
TDateTime Now() {
  if (Override()) return Override()();
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&t, &local);
  return TDateTime{TDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, local.tm_hour, local.tm_min,
                   std::min(local.tm_sec, 59)};
}

TDate Today() { return Now().Date; }

}  // namespace clock_source

namespace clock_source_testing {
void SetClock(std::function<TDateTime()> now) { Override() = std::move(now); }
}  // namespace clock_source_testing
