#include "app/Recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <system_error>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include "app/MainForm.h"
#include "system/Clock.h"
#include "qtsupport/Text1251.h"
#include "model/DeclClass.h"
#include "pages/FrameBase.h"
#include "storage/AtomicFile.h"
#include "storage/LoadDeclaration.h"
#include "ui/Dialogs.h"

namespace recovery {
namespace {

constexpr int kDelayMilliseconds = 3000;

int& DelayOverride() {
  static int delay = -1;
  return delay;
}

[[noreturn]] void ThrowErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

std::string Join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string NewId() {
  std::random_device random;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lld-%08x", static_cast<long long>(::getpid()), static_cast<unsigned>(random()));
  return buf;
}

// Takes the lock file of id: made under a temporary name, locked, then
// renamed into place, so that it is never seen unlocked.
int MakeLock(const std::string& folder, const std::string& id) {
  const std::string temp = Join(folder, ".lock-" + id + ".tmp");
  const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) ThrowErrno(temp);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(temp.c_str(), Join(folder, id + ".lock").c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    ::close(fd);
    throw std::system_error(err, std::generic_category(), Join(folder, id + ".lock"));
  }
  return fd;
}

// The lock of a program gone, or -1: it is held, or another start took it
// (the file it named was removed or replaced after it was opened).
int TakeFreeLock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat held{}, named{};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) ||
      ::lstat(path.c_str(), &named) != 0 || held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The folder of the copies opened, or -1 (errno set): a real folder of the
// user's own, never one that a link or another user put there.
int OpenOwnFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

// A file of the folder that may be one of ours: a regular file of the user.
bool IsOwnFile(int dir, const std::string& name, struct stat* out = nullptr) {
  struct stat st{};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (out) *out = st;
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

std::optional<std::string> ReadSmallFile(const std::string& path) {
  // Never a pipe that would keep the start waiting.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > 64 * 1024) break;  // no info is that long
  }
  ::close(fd);
  return out;
}

// The lock of a copy found without one (its files put there by hand, say):
// made and taken here, so that two starts never both take the copy.
int LockLoneCopy(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno == EEXIST ? TakeFreeLock(path) : -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TDateTime LocalTime(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return TDateTime{TDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

bool Earlier(const TDateTime& a, const TDateTime& b) {
  const auto key = [](const TDateTime& t) {
    return std::tuple(t.Date.Year, t.Date.Month, t.Date.Day, t.Hour, t.Minute, t.Second);
  };
  return key(a) < key(b);
}

}  // namespace

QString StateFolder() {
  QString base = qEnvironmentVariable("XDG_STATE_HOME");
  if (base.isEmpty() || QDir::isRelativePath(base)) {
    const QString home = QDir::homePath();
    base = home.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                          : home + QStringLiteral("/.local/state");
  }
  return base + QStringLiteral("/tavelia/recovery");
}

std::string FormatInfo(const TInfo& info) {
  std::string out = "pid " + std::to_string(info.Pid) + "\n";
  if (info.Saved) {
    char buf[16];
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", info.Saved->Hour, info.Saved->Minute, info.Saved->Second);
    out += "saved " + FormatDate(info.Saved->Date) + buf + "\n";
  }
  static const char kHex[] = "0123456789abcdef";
  out += "file ";
  for (unsigned char c : info.OriginalFile) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  out += "\n";
  if (const auto& s = info.Stamp) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "stamp %llu %llu %lld %lld %lld\n", static_cast<unsigned long long>(s->Device),
                  static_cast<unsigned long long>(s->Inode), static_cast<long long>(s->Size),
                  static_cast<long long>(s->ModifiedSeconds), static_cast<long long>(s->ModifiedNanoseconds));
    out += buf;
  }
  return out;
}

TInfo ParseInfo(std::string_view text) {
  TInfo info;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, space), value = line.substr(space + 1);
    if (key == "pid") {
      long long pid = 0;
      bool ok = !value.empty() && value.size() < 19;
      for (char c : value) ok = ok && c >= '0' && c <= '9', pid = pid * 10 + (c - '0');
      if (ok) info.Pid = pid;
    } else if (key == "saved") {
      info.Saved = ParseDateTime(value);
    } else if (key == "file") {
      if (value.size() % 2 != 0) continue;
      std::string bytes;
      bool ok = true;
      auto digit = [&ok](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        ok = false;
        return 0;
      };
      for (std::size_t i = 0; i < value.size(); i += 2)
        bytes += static_cast<char>(digit(value[i]) * 16 + digit(value[i + 1]));
      // A name with a zero byte names no file.
      if (ok && bytes.find('\0') == std::string::npos) info.OriginalFile = bytes;
    } else if (key == "stamp") {
      unsigned long long device = 0, inode = 0;
      long long size = 0, seconds = 0, nanoseconds = 0;
      int used = 0;
      const std::string v(value);
      if (std::sscanf(v.c_str(), "%llu %llu %lld %lld %lld%n", &device, &inode, &size, &seconds, &nanoseconds, &used) ==
              5 &&
          static_cast<std::size_t>(used) == v.size())
        info.Stamp = TFileStamp{device, inode, size, seconds, nanoseconds};
    }
  }
  return info;
}

// ---- TSession ---------------------------------------------------------------

TSession::TSession(std::string folder) : FFolder(std::move(folder)), FId(NewId()) {
  errno = 0;
  if (!QDir().mkpath(text1251::FromFileName(FFolder)))
    throw std::system_error(errno ? errno : EACCES, std::generic_category(), FFolder);
  const int dir = OpenOwnFolder(FFolder);
  if (dir < 0) ThrowErrno(FFolder);
  // Copies of unsaved work are the user's alone.
  struct stat st{};
  if (::fstat(dir, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(dir, 0700);
  ::close(dir);
  FLock = MakeLock(FFolder, FId);
}

TSession::~TSession() {
  if (FLock < 0) return;
  Remove();
  ::unlink(LockPath().c_str());
  ::close(FLock);
}

std::string TSession::CopyPath() const { return Join(FFolder, FId + ".nrd"); }
std::string TSession::InfoPath() const { return Join(FFolder, FId + ".info"); }
std::string TSession::LockPath() const { return Join(FFolder, FId + ".lock"); }

void TSession::Write(std::string_view bytes, const TInfo& info) {
  // The names are this program's own: whatever else stands there (a link
  // planted, a pipe) goes, and the save never follows it anywhere.
  for (const std::string& path : {InfoPath(), CopyPath()}) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && !(S_ISREG(st.st_mode) && st.st_uid == ::geteuid()))
      if (::unlink(path.c_str()) != 0) ThrowErrno(path);
  }
  // The info first: a copy is never there without it.
  WriteFileAtomically(InfoPath(), FormatInfo(info));
  WriteFileAtomically(CopyPath(), bytes);
  FHasCopy = true;
}

void TSession::Remove() noexcept {
  ::unlink(CopyPath().c_str());
  ::unlink(InfoPath().c_str());
  FHasCopy = false;
}

// ---- TOrphan ----------------------------------------------------------------

TOrphan::TOrphan(TOrphan&& other) noexcept
    : Folder(std::move(other.Folder)), Id(std::move(other.Id)), Info(std::move(other.Info)), Time(other.Time),
      FLock(other.FLock) {
  other.FLock = -1;
}

TOrphan& TOrphan::operator=(TOrphan&& other) noexcept {
  if (this != &other) {
    Release();
    Folder = std::move(other.Folder);
    Id = std::move(other.Id);
    Info = std::move(other.Info);
    Time = other.Time;
    FLock = other.FLock;
    other.FLock = -1;
  }
  return *this;
}

TOrphan::~TOrphan() { Release(); }

void TOrphan::Release() noexcept {
  if (FLock >= 0) ::close(FLock);
  FLock = -1;
}

std::string TOrphan::CopyPath() const { return Join(Folder, Id + ".nrd"); }

void TOrphan::Discard() noexcept {
  ::unlink(CopyPath().c_str());
  ::unlink(Join(Folder, Id + ".info").c_str());
  ::unlink(Join(Folder, Id + ".lock").c_str());
  Release();
}

std::string TOrphan::PutAside() {
  const std::string aside = Join(Folder, "damaged");
  if (::mkdir(aside.c_str(), 0700) != 0 && errno != EEXIST) ThrowErrno(aside);
  // Only into a real folder of the user's: a link there leads the copy nowhere.
  const int dir = OpenOwnFolder(aside);
  if (dir < 0) ThrowErrno(aside);
  ::close(dir);
  const std::string target = Join(aside, Id + ".nrd");
  if (::rename(CopyPath().c_str(), target.c_str()) != 0) ThrowErrno(target);
  ::rename(Join(Folder, Id + ".info").c_str(), Join(aside, Id + ".info").c_str());
  ::unlink(Join(Folder, Id + ".lock").c_str());
  Release();
  return target;
}

std::vector<TOrphan> FindOrphans(const std::string& folder) {
  std::vector<TOrphan> out;
  const int dirFd = OpenOwnFolder(folder);
  if (dirFd < 0) return out;
  DIR* dir = ::fdopendir(dirFd);
  if (!dir) {
    ::close(dirFd);
    return out;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  std::sort(names.begin(), names.end());
  const auto has = [&names](const std::string& name) { return std::binary_search(names.begin(), names.end(), name); };
  for (const std::string& name : names) {
    struct stat st{};
    if (!IsOwnFile(dirFd, name, &st)) continue;  // not a file this program wrote
    if (name[0] == '.') {
      // A lock a program killed while making it left (the saves' own
      // temporaries go with the next save); a younger one may be in the making.
      if (name.rfind(".lock-", 0) == 0 && EndsWith(name, ".tmp") && st.st_mtime < ::time(nullptr) - 60) {
        const int fd = TakeFreeLock(Join(folder, name));
        if (fd >= 0) ::unlinkat(dirFd, name.c_str(), 0), ::close(fd);
      }
      continue;
    }
    if (EndsWith(name, ".lock")) {
      // A lock left without a copy by a program gone: nothing to offer.
      const std::string id = name.substr(0, name.size() - 5);
      if (has(id + ".nrd")) continue;
      const int fd = TakeFreeLock(Join(folder, name));
      if (fd < 0) continue;
      ::unlink(Join(folder, id + ".info").c_str());
      ::unlink(Join(folder, name).c_str());
      ::close(fd);
      continue;
    }
    if (!EndsWith(name, ".nrd")) continue;
    TOrphan orphan;
    orphan.Folder = folder;
    orphan.Id = name.substr(0, name.size() - 4);
    const std::string lock = Join(folder, orphan.Id + ".lock");
    // Every program makes its lock before its first copy and removes it last:
    // a copy without one was left by a program gone.
    orphan.FLock = has(orphan.Id + ".lock") ? TakeFreeLock(lock) : LockLoneCopy(lock);
    if (orphan.FLock < 0) continue;
    if (!IsOwnFile(dirFd, name, &st)) continue;  // gone meanwhile
    if (const auto text = ReadSmallFile(Join(folder, orphan.Id + ".info"))) orphan.Info = ParseInfo(*text);
    orphan.Time = orphan.Info.Saved ? *orphan.Info.Saved : LocalTime(st.st_mtim.tv_sec);
    out.push_back(std::move(orphan));
  }
  ::closedir(dir);
  std::stable_sort(out.begin(), out.end(), [](const TOrphan& a, const TOrphan& b) { return Earlier(b.Time, a.Time); });
  return out;
}

// ---- TKeeper ----------------------------------------------------------------

TKeeper::TKeeper(const std::string& folder, TSource source)
    : FSession(folder), FSource(std::move(source)), FTimer(new QTimer(this)) {
  FTimer->setSingleShot(true);
  connect(FTimer, &QTimer::timeout, this, [this] { WriteNow(); });
}

TKeeper::~TKeeper() = default;

void TKeeper::Changed(bool unsaved) {
  if (!unsaved) {
    Discard();
    return;
  }
  FTimer->start(DelayOverride() >= 0 ? DelayOverride() : kDelayMilliseconds);
}

bool TKeeper::WriteNow() {
  FTimer->stop();
  try {
    TInfo info;
    const QString file = FSource.File();
    if (!file.isEmpty()) info.OriginalFile = text1251::FileName(QFileInfo(file).absoluteFilePath());
    if (!file.isEmpty() && FSource.Stamp) info.Stamp = FSource.Stamp();
    info.Saved = clock_source::Now();
    info.Pid = ::getpid();
    FSession.Write(FSource.Bytes(), info);
    FLastError.clear();
    return true;
  } catch (const std::system_error& e) {
    FLastError = QString::fromUtf8(WriteFailureReason(e));
  } catch (const std::exception& e) {
    // A declaration that cannot be saved as it stands (an absurd total, say)
    // has no copy either; the one before stays.
    FLastError = QString::fromUtf8(e.what());
  }
  // Never a box every few seconds; the work itself is still in the window.
  qWarning("tavelia: the recovery copy was not written: %s", qPrintable(FLastError));
  return false;
}

void TKeeper::Discard() {
  FTimer->stop();
  if (FSession.HasCopy()) FSession.Remove();
}

}  // namespace recovery

void recovery_testing::SetDelay(int milliseconds) { recovery::DelayOverride() = milliseconds; }

// ---- the main window's side ---------------------------------------------------

namespace {

QString Tr(bool english, const char* russian, const char* englishText) {
  return english ? QString::fromUtf8(englishText) : QString::fromUtf8(russian);
}

QString Moment(const TDateTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, " %02d:%02d", t.Hour, t.Minute);
  return QString::fromStdString(FormatDate(t.Date) + buf);
}

}  // namespace

void TMainForm::StartRecovery(const QString& folder) {
  FRecovery.reset();
  try {
    recovery::TKeeper::TSource source{
        [this] { return CurrentBytes(); }, [this] { return FShownFile; }, [this] { return FShownStamp; }};
    FRecovery = std::make_unique<recovery::TKeeper>(
        text1251::FileName(folder.isEmpty() ? recovery::StateFolder() : folder), std::move(source));
  } catch (const std::system_error& e) {
    // The program works on without copies; a read-only home is no reason to stop.
    qWarning("tavelia: no recovery copies: %s", qPrintable(QString::fromUtf8(WriteFailureReason(e))));
    return;
  }
  UpdateTitle();
}

void TMainForm::OfferRecovery() {
  if (!FRecovery) return;
  Guarded([&] {
    for (recovery::TOrphan& orphan : recovery::FindOrphans(FRecovery->Session().Folder())) {
      const QString file = text1251::FromFileName(orphan.Info.OriginalFile);
      const QString where = file.isEmpty()
                                ? Tr(LangEnglish, "новая декларация", "a new declaration")
                                : Tr(LangEnglish, "файл %1", "file %1")
                                      .arg(text1251::Readable(QDir::toNativeSeparators(file)));
      const QString found = Tr(LangEnglish, "Найдена несохранённая декларация от %1 (%2).",
                               "An unsaved declaration of %1 was found (%2).")
                                .arg(Moment(orphan.Time), where);
      auto decl = std::make_unique<TDeclClass>();
      const TLoadResult loaded = LoadDeclaration(*decl, orphan.CopyPath());
      if (!loaded.Ok()) {
        // Never lost without a word: put aside where the user can find it,
        // or left where it is and told of again at the next start.
        QString aside;
        try {
          aside = Tr(LangEnglish, " Она отложена в файл %1.", " It was put aside as %1.")
                      .arg(text1251::ShownFileName(orphan.PutAside()));
        } catch (const std::system_error&) {
          aside = Tr(LangEnglish, " Она оставлена в файле %1.", " It stays in the file %1.")
                      .arg(text1251::ShownFileName(orphan.CopyPath()));
        }
        dialogs::Message(this, QMessageBox::Warning, QStringLiteral("Тавелия"),
                         found + Tr(LangEnglish, " Её копия повреждена и не может быть восстановлена.",
                                    " Its copy is damaged and cannot be recovered.") +
                             aside,
                         QMessageBox::Ok);
        continue;
      }
      const auto answer =
          dialogs::Message(this, QMessageBox::Question, QStringLiteral("Тавелия"),
                           found.chopped(1) + Tr(LangEnglish, ". Восстановить?", ". Recover it?"),
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
      // Only No throws the work away: Cancel, Escape or the close box leave it
      // to be offered again at the next start.
      if (answer == QMessageBox::No) {
        orphan.Discard();
        continue;
      }
      if (answer != QMessageBox::Yes) continue;
      RestoreRecovered(decl.release(), file, orphan.Info.Stamp);
      // The work is this program's now: its own copy first, then the old one goes.
      if (FRecovery->WriteNow()) orphan.Discard();
      // The rest wait for the next start: the window holds one declaration.
      break;
    }
  });
}

void TMainForm::RestoreRecovered(TDeclClass* decl, const QString& file, const std::optional<TFileStamp>& stamp) {
  ReplaceDeclaration(decl, file);
  // What another program changed in the file since the killed program opened it is still asked about.
  if (stamp) FShownStamp = stamp;
  ShowPage(TPageKind::Taxpayer);
  DocFileName = file;
  // Unsaved whatever it holds: the file, if any, has other bytes or none.
  FSavedBytes.clear();
  FDeclDiffers = true;
  UpdateTitle();
}
