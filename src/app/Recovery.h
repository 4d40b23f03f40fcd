#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>

#include "app/MainForm.h"
#include "model/Date.h"

class QTimer;

// Work that survives a crash. While a declaration has unsaved changes, the
// running program keeps a copy of it (the bytes a save would write) in the
// user's state folder; a copy whose program is gone is offered at the next
// start.
//
// A program's copy is three files named after it: "<id>.lock", held with
// flock for the program's whole run, "<id>.nrd", the copy, and "<id>.info",
// where it came from. A copy belongs to a program gone only when its lock can
// be taken, so two running programs never take each other's copies.
//
// The folder must be the user's own real folder (no link, no other owner);
// it is kept private (0700). In it only regular files of the user count:
// links, pipes and the like planted there are left alone and never read.
namespace recovery {

// $XDG_STATE_HOME/tavelia/recovery ($HOME/.local/state/… when unset): the
// state the program keeps between runs, which is what a copy of unfinished
// work is, and never a folder the user keeps documents in.
QString StateFolder();

struct TInfo {
  std::string OriginalFile;  // absolute file name (bytes); empty for a new declaration
  std::optional<TDateTime> Saved;
  long long Pid = 0;
  // The file as it was when opened or last saved, so that Save after the
  // recovery still sees what another program changed in it meanwhile.
  std::optional<TFileStamp> Stamp;
};
// "pid …", "saved dd.mm.yyyy hh:mm:ss", "file <hex of the name's bytes>" and
// "stamp <device> <inode> <size> <seconds> <nanoseconds>" lines.
std::string FormatInfo(const TInfo& info);
// What of the lines can be read; never throws.
TInfo ParseInfo(std::string_view text);

// The copy of this running program. Failures throw std::system_error.
class TSession {
public:
  // Makes the folder when it is missing and takes a lock file of its own.
  explicit TSession(std::string folder);
  // Removes the copy and the lock: the program ends as it should.
  ~TSession();
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  // Replaces the copy, each file through the atomic save.
  void Write(std::string_view bytes, const TInfo& info);
  // Removes the copy; the lock stays. Never throws.
  void Remove() noexcept;
  bool HasCopy() const { return FHasCopy; }

  const std::string& Folder() const { return FFolder; }
  const std::string& Id() const { return FId; }
  std::string CopyPath() const;
  std::string InfoPath() const;
  std::string LockPath() const;

private:
  std::string FFolder;
  std::string FId;
  int FLock = -1;
  bool FHasCopy = false;
};

// A copy whose program is gone, its lock held by this one while it is dealt with.
class TOrphan {
public:
  TOrphan() = default;
  TOrphan(TOrphan&& other) noexcept;
  TOrphan& operator=(TOrphan&& other) noexcept;
  ~TOrphan();

  std::string Folder, Id;
  TInfo Info;
  TDateTime Time;  // Info.Saved, or the copy's modification time when that is unreadable

  std::string CopyPath() const;
  // Removes the copy, its info and its lock. Never throws.
  void Discard() noexcept;
  // Moves the copy and its info into the folder "damaged" beside it and
  // returns the copy's new name; the lock goes. Throws std::system_error,
  // and then the copy stays where it is, to be told of again next time.
  std::string PutAside();

private:
  void Release() noexcept;
  int FLock = -1;
  friend std::vector<TOrphan> FindOrphans(const std::string& folder);
};

// The copies in the folder whose programs are gone, newest first. Locks left
// without a copy are removed on the way. Never throws: an unreadable folder
// has none.
std::vector<TOrphan> FindOrphans(const std::string& folder);

// Writes the copy a short while after the last change, and removes it when
// there is nothing unsaved any more.
class TKeeper : public QObject {
  Q_OBJECT
public:
  struct TSource {
    std::function<std::string()> Bytes;  // what a save would write now; may throw
    std::function<QString()> File;       // the declaration's file, or empty
    std::function<std::optional<TFileStamp>()> Stamp;  // that file as it was opened or saved
  };
  // Throws std::system_error when the folder or the lock cannot be made.
  TKeeper(const std::string& folder, TSource source);
  ~TKeeper() override;

  // Something may have changed: while unsaved is true the copy is written
  // once the changes stop for the delay; false removes it.
  void Changed(bool unsaved);
  // Writes the copy now; false (and the reason kept) when it could not be written.
  bool WriteNow();
  // The user chose to discard the work, or it is saved: no copy any more.
  void Discard();

  TSession& Session() { return FSession; }
  const QString& LastError() const { return FLastError; }

private:
  TSession FSession;
  TSource FSource;
  QTimer* FTimer;
  QString FLastError;
};

}  // namespace recovery

namespace recovery_testing {
// The quiet time before a copy is written, in milliseconds; negative: the program's 3000.
void SetDelay(int milliseconds);
}  // namespace recovery_testing
