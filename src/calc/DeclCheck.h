#pragma once
#include <string>
#include <vector>

#include "model/Date.h"
#include "model/DeclClass.h"

// What the Check command shows and decides.
struct TCheckResult {
  std::vector<std::string> Lines;  // UTF-8; the heading first, then one line per finding
  bool Passed = false;             // no test fired
};

// Runs the fourteen tests of the taxpayer record against the given today.
// Changes nothing.
TCheckResult RunCheck(const TDeclClass& decl, const TDate& today);

// True as soon as one of the same tests would fire.
bool NeedsCheck(const TDeclClass& decl, const TDate& today);

// The Check command without its window: RunCheck, sets CheckPassed, then
// ComputeTotals. Overflow is true when the totals are out of range (the
// caller then shows kOverflowMessage; CheckPassed is already false).
struct TCheckCommandResult {
  TCheckResult Check;
  bool Overflow = false;
};
TCheckCommandResult RunCheckCommand(TDeclClass& decl, const TDate& today);
