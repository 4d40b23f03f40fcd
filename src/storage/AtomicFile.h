#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <system_error>
#include <string_view>
#include <sys/types.h>

// The one way this program replaces a file. The new bytes go into a
// temporary file in the target's folder, which is flushed to disk and then
// renamed over the target: until then the previous file is untouched, and a
// TAtomicFile destroyed without Commit removes its temporary.
//
// The replacement keeps the file's owner, group, mode, access control list
// and extended attributes. Where a rename cannot keep them (the file is
// someone else's, its group is not ours, it has other hard links, or an
// attribute cannot be set on the temporary), the bytes are written into the
// file itself instead: a journal beside it (storage/InPlaceJournal.h) first
// holds the old and the new bytes, room is reserved, and any failure on the
// way puts the old bytes back; a save killed half-way is finished by the next
// open.
//
// The target is resolved as ResolveSaveTarget does, and the temporary is made
// and renamed relative to the target's folder, so any path the system takes
// can be saved.
//
// Failures throw std::system_error carrying the operating system's reason;
// a refused target throws ESaveTargetRefused.
class TAtomicFile {
public:
  // A step of a replacement, for tests: "temporary" (it exists, empty),
  // "written" (Commit begins), "flushed" (just before the rename); where the
  // file itself is rewritten, "journal" (its journal begins), "journal part"
  // (between pieces of it, see in_place_testing::SetPieceSize), "journal
  // written" (it is durable), "in place" (just before the file itself is
  // overwritten), "in place part" (between pieces of that) and "rewritten"
  // (the file is flushed, the journal not yet removed). A hook that throws
  // fails the save there.
  using StepHook = std::function<void(std::string_view step)>;

  explicit TAtomicFile(std::string target, StepHook hook = {});
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  // The temporary, for writers that write it themselves (at the current offset).
  int Fd() const { return fd_; }
  const std::string& Target() const { return target_; }
  const std::string& TempPath() const { return temp_; }

  // Writes all bytes after the ones written before (a short write, e.g. a full disk, throws).
  void Write(std::string_view bytes);
  // Flushes, closes and renames over the target, then flushes the folder;
  // or, where the rename cannot keep the file's owner, group and links,
  // writes the temporary's bytes into the file itself and removes it.
  void Commit();

private:
  void Discard() noexcept;
  void Step(std::string_view step) const;
  void ReplaceInPlace(const std::string& bytes);

  std::string target_;
  std::string temp_;
  std::string name_;      // of the target, in dir_
  std::string tempName_;  // of the temporary, in dir_
  int dir_ = -1;          // the target's folder
  int fd_ = -1;
  // Bytes of the temporary set on their way to the disk by Write, in
  // pieces of at least kWriteBackPiece (measured: 128 KB to 512 KB take most
  // of the final flush's wait off a 4.6 MB export).
  static constexpr off_t kWriteBackPiece = 512 * 1024;
  off_t writtenBackTo_ = 0;
  bool committed_ = false;
  bool inPlace_ = false;  // the file itself gets the bytes at Commit
  StepHook hook_;
};

// A target that is not written to at all, with the reason in words
// (Russian, UTF-8): a symbolic link of another user in a shared folder, or
// something else than a regular file.
class ESaveTargetRefused : public std::system_error {
public:
  ESaveTargetRefused(int err, const std::string& target, std::string reason)
      : std::system_error(err, std::generic_category(), target), reason_(std::move(reason)) {}
  const std::string& Reason() const { return reason_; }

private:
  std::string reason_;
};

// The file a save of path replaces: path with every symbolic link on the way
// followed, so that the link stays and the file it leads to gets the bytes.
// A link in a sticky folder that everyone may write to is followed only when
// it is the user's own or the folder owner's (another user may have planted
// it there), and the target must be a regular file or nothing: otherwise
// this throws ESaveTargetRefused. Other failures of the walk throw
// std::system_error.
std::string ResolveSaveTarget(const std::string& path);

// Replaces target with exactly these bytes through a TAtomicFile.
void WriteFileAtomically(const std::string& target, std::string_view bytes, TAtomicFile::StepHook hook = {});

// Temporaries of this program are named ".tavelia-save-" + six letters or
// digits + ".tmp", whatever the target's name, so that any target name that
// fits the folder has a temporary that fits too.
bool IsSaveTemporaryName(std::string_view name);
// Removes from the folder the temporaries of this program (regular files of
// that name) last changed more than a minute ago and not locked by a save
// still going on: what a killed save left. Journals are never touched.
// Every save does it for its own folder; the program does it at start-up.
// Returns how many were removed; never throws.
std::size_t RemoveStaleTemporaries(const std::string& folder) noexcept;

// The reason of a failed write, in words the user reads (Russian, UTF-8).
std::string WriteFailureReason(const std::system_error& e);
