#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TDeclClass;
class mTFileLoader;

// The declaration's file: its layout, and the only save and the only load.
// The model knows nothing of files; these raise the container's exceptions
// (mEPrivBase and EConvertError) with their numbers and show nothing.

// Replaces the file whole: composed in memory, written to a temporary beside
// it, flushed and renamed (or rewritten in place under a journal where the
// folder is not writable, see TAtomicFile). A failed save leaves the previous
// file as it was. Returns the bytes written.
std::string SaveDeclaration(const TDeclClass& decl, const std::string& fileName);
// The exact bytes SaveDeclaration would write, with the same refusals,
// without touching any file.
std::string SaveDeclarationToBytes(const TDeclClass& decl);
// Fills decl from the file, opened read-only; its entries are added to those
// decl holds. A load that fails part-way leaves what was read before the
// failure. storage/LoadDeclaration.h says the failures in words.
void LoadDeclarationFile(TDeclClass& decl, const std::string& fileName);

// The size of the file SaveDeclaration writes: that of the bytes it composes.
std::uint64_t StoredSize(const TDeclClass& decl);
// The container SaveDeclaration composes, with its refusals, written into
// the memory of a loader made for it (mTFileLoader over the caller's bytes).
// Room too short for it is refused with the stream's context: 370 among the
// taxpayer's streams, 375 among the entries, none elsewhere.
void WriteToStorage(const TDeclClass& decl, mTFileLoader& loader);

namespace decl_file_testing {

// Called by SaveDeclaration at each step of replacing the file (see
// TAtomicFile): "temporary", "written", "flushed", or, where the file itself
// is rewritten, "journal", "journal part", "journal written", "in place",
// "in place part" and "rewritten". A hook that throws makes the save fail
// exactly there. Empty by default.
void SetSaveHook(std::function<void(std::string_view step)> hook);

}  // namespace decl_file_testing
