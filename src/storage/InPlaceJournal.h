#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// A file rewritten in place (TAtomicFile, where a rename cannot keep its
// owner, group or links) is first copied into a journal beside it: a hidden
// file ".tavelia-journal-" + the file's inode number in hex + ".jnl" that
// holds the file's identity (device and inode), the old and the new bytes
// and their checksums. The journal is flushed, and so is the folder, before
// the first byte of the file changes, and removed once the rewrite is
// flushed; its writer holds an exclusive lock on it meanwhile. A process
// killed in between leaves the journal, and the next open finishes the
// rewrite from it. Meanwhile the file names its journal in the attribute
// "user.tavelia.journal" (where the file system keeps such attributes), so
// that an open by another hard link, in another folder, finds it too.
//
// A journal is trusted to finish a rewrite only when its owner is the user
// opening, the file's owner or root, and no one else may write it. What the
// file holds must be, byte by byte, the old or the new bytes (or the zeros of
// room reserved past the old end): a file changed since by someone else is
// not touched.

using TJournalStep = std::function<void(std::string_view step)>;

// What was found of a stopped rewrite when a file is opened.
enum class TRewriteState {
  None,      // no journal for this file, or one that is not about what it holds now
  Cleared,   // the file held exactly the old or the new bytes; the journal is gone
  Finished,  // the file was part new: the rewrite was finished from the journal
  Busy,      // a save is writing the journal or the file right now
  Unfinished,  // the file is part new and could not be finished here (the journal
               // is another user's, or the file cannot be written): Journal names it
};

struct TRewriteRecovery {
  TRewriteState State = TRewriteState::None;
  std::string Journal;  // the journal's path, for the message
};

// Looks for the journal of the file at path and finishes or clears a stopped
// rewrite. Never throws; a path that cannot be opened comes back as None, for
// the caller's own open to report.
TRewriteRecovery RecoverInPlaceRewrite(const std::string& path) noexcept;

// The journal's path for a file of that path and inode.
std::string JournalPathFor(const std::string& path, ino_t inode);
bool IsJournalName(std::string_view name);

// The writer's side, for TAtomicFile.
class TInPlaceJournal {
public:
  // Brings the file at fd (open for reading and writing, st its fstat) to a
  // known state first: a journal left by a stopped save is finished and
  // removed. Throws std::system_error where it cannot be (EWOULDBLOCK: a save
  // is going on; EEXIST: a journal that cannot be used lies there).
  static void Settle(const std::string& path, int fd, const struct stat& st);
  // After the file of that identity was replaced by a rename: its journal,
  // if a stopped save left one, is about a file that is gone, and goes too.
  static void Forget(const std::string& path, const struct stat& replaced) noexcept;

  // Writes the journal completely and flushes it and the folder, and names it
  // in an attribute of the file at targetFd where the file system keeps
  // them. Steps: "journal" before its first byte, "journal part" after each
  // piece, "journal written" once it is durable. Throws std::system_error.
  TInPlaceJournal(const std::string& path, int targetFd, const struct stat& st, std::string_view oldBytes,
                  std::string_view newBytes, const TJournalStep& step);
  ~TInPlaceJournal();
  TInPlaceJournal(const TInPlaceJournal&) = delete;
  TInPlaceJournal& operator=(const TInPlaceJournal&) = delete;

  // After the file was rewritten and flushed (or the old bytes put back):
  // removes the journal and flushes the folder.
  void Remove() noexcept;

private:
  std::string path_;
  int fd_ = -1;
  int targetFd_ = -1;
  bool marked_ = false;  // the file names the journal in its attribute
};

// Writes bytes at offset `at` (a short write sets errno, ENOSPC when nothing
// could be written). In pieces when tests ask for it, calling step(part)
// after each but the last.
bool WritePieces(int fd, std::string_view bytes, off_t at, const TJournalStep& step, std::string_view part);

namespace in_place_testing {
// Writes of a journal and of a rewrite go in pieces of this many bytes, with
// a step after each, so that tests can stop a save at any byte; 0 (the
// default) writes each at once.
void SetPieceSize(std::size_t bytes);
}  // namespace in_place_testing
