#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

// The declaration file's operations are members of TDeclClass, TPerson and
// TPercent (model/DeclClass.h). This header only adds the test seam.

namespace decl_file_testing {

// Called by SaveToFile at each step of replacing the file (see TAtomicFile):
// "temporary", "written", "flushed", or, where the file itself is rewritten,
// "journal", "journal part", "journal written", "in place", "in place part"
// and "rewritten". A hook that throws makes the save fail exactly there.
// Empty by default.
void SetSaveHook(std::function<void(std::string_view step)> hook);

// LoadFromFile reads a file laid out as this program writes it in one pass
// in file order, and any other file by searching its streams by name; both
// ways give the same declaration or the same error. Tests compare them: with
// false every file is read by name. LoadsInFileOrder counts the loads that
// took the one pass.
void AllowLoadingInFileOrder(bool allowed);
std::uint64_t LoadsInFileOrder();

}  // namespace decl_file_testing
