/*
 * Reads the computer's local time through Qt, unless a replacement function is set; Today takes
 * its date from Now, so it follows the replacement too.
 */
#include "common/Clock.h"

#include <QDateTime>

namespace {
std::function<TDateTime()>& Override() {
  static std::function<TDateTime()> now;
  return now;
}
}  // namespace

namespace clock_source {

TDateTime Now() {
  if (Override()) return Override()();
  // Date and time come from one reading, so midnight cannot fall between them.
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return TDateTime{TDate{d.year(), d.month(), d.day()}, t.hour(), t.minute(), t.second()};
}

TDate Today() { return Now().Date; }

}  // namespace clock_source

namespace clock_source_testing {
void SetClock(std::function<TDateTime()> now) { Override() = std::move(now); }
}  // namespace clock_source_testing
