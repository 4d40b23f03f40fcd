#pragma once
#include <functional>

#include "model/Date.h"

// The computer's clock. Core never reads it; the windows and the
// command-line tool read it here and pass the moment on.
namespace clock_source {

TDateTime Now();
TDate Today();

}  // namespace clock_source

namespace clock_source_testing {
// Replaces the clock; an empty function restores the computer's.
void SetClock(std::function<TDateTime()> now);
}  // namespace clock_source_testing
