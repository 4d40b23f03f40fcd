#pragma once
#include <functional>
#include <string_view>

// The declaration file's operations are members of TDeclClass, TPerson and
// TPercent (model/DeclClass.h). This header only adds the test seam.

namespace decl_file_testing {

// Called by SaveToFile at each step after the temporary exists and before
// it replaces the target: "temporary", "mapped", "written", "flushed".
// A hook that throws makes the save fail exactly there. Empty by default.
void SetSaveHook(std::function<void(std::string_view step)> hook);

}  // namespace decl_file_testing
