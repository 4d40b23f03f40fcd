#pragma once
#include <functional>
#include <string_view>

// The declaration file's operations are members of TDeclClass, TPerson and
// TPercent (model/DeclClass.h). This header only adds the test seam.

namespace decl_file_testing {

// Called by SaveToFile at each step of replacing the file (see TAtomicFile):
// "temporary", "written", "flushed", or "in place" where the file itself is
// rewritten. A hook that throws makes the save fail exactly there. Empty by
// default.
void SetSaveHook(std::function<void(std::string_view step)> hook);

}  // namespace decl_file_testing
