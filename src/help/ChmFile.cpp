/*
 * Lists and copies the objects of a help file in a forked child and passes them over a pipe to the
 * parent, which builds the map that lookups use. Open starts the child; there RunChild has chmlib
 * call SendObject for each object, while ReadFromChild in the parent gathers the bytes under a
 * deadline and a size limit. Afterwards ParseStream splits the bytes into paths and contents, and
 * ReadSystem picks out the title, default topic and contents file. Both ends use one record layout
 * in the machine's own byte order, so SendObject and ParseStream have to change together.
 */
#include "help/ChmFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <set>

#include <chm_lib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace help {
namespace {

// A help file of this program is well under a megabyte; these only stop a
// damaged length from eating the machine.
constexpr std::uint64_t kMaxObject = 64u << 20;
constexpr std::uint64_t kMaxTotal = 128u << 20;
constexpr std::uint32_t kMaxObjects = 100000;
constexpr auto kTimeLimit = std::chrono::seconds(10);

// Exit codes of the reading child.
constexpr int kExitDone = 0;
constexpr int kExitNotChm = 3;
constexpr int kExitDamaged = 4;
constexpr int kExitTooLarge = 5;

// Records on the pipe: u32 path length, the path, u64 length, the bytes;
// the end is a path length of kEnd, so a child that dies half-way is seen.
constexpr std::uint32_t kEnd = 0xFFFFFFFFu;

// A pipe may take only part of the data, so the rest is offered again until all of it is gone; a
// record cut short would shift everything the parent reads after it.
bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

struct TChildContext {
  int Fd = -1;
  int Failure = kExitDone;  // an exit code
  // A damaged directory can lead back to a chunk already read, and chmlib
  // would list it for ever: a path seen twice ends the reading.
  std::set<std::string> Seen;
};

int SendObject(chmFile* h, chmUnitInfo* ui, void* context) {
  auto& c = *static_cast<TChildContext*>(context);
  // The path is measured within its array, so one without a closing zero cannot run on into the
  // memory behind it.
  const std::uint32_t pathLength = static_cast<std::uint32_t>(::strnlen(ui->path, sizeof ui->path));
  if (!c.Seen.emplace(ui->path, pathLength).second) {
    c.Failure = kExitDamaged;
    return CHM_ENUMERATOR_FAILURE;
  }
  if (c.Seen.size() > kMaxObjects || ui->length > kMaxObject) {
    c.Failure = kExitTooLarge;
    return CHM_ENUMERATOR_FAILURE;
  }
  const std::uint64_t length = ui->length;
  if (!WriteAll(c.Fd, &pathLength, sizeof pathLength) || !WriteAll(c.Fd, ui->path, pathLength) ||
      !WriteAll(c.Fd, &length, sizeof length)) {
    c.Failure = kExitDamaged;
    return CHM_ENUMERATOR_FAILURE;
  }
  static unsigned char buffer[64 * 1024];
  for (std::uint64_t at = 0; at < length;) {
    const LONGINT64 want = static_cast<LONGINT64>(std::min<std::uint64_t>(sizeof buffer, length - at));
    const LONGINT64 got = chm_retrieve_object(h, ui, buffer, at, want);
    // Zero would leave `at` where it is and the loop without end; more than `want` would send
    // bytes from beyond the buffer.
    if (got <= 0 || got > want || !WriteAll(c.Fd, buffer, static_cast<std::size_t>(got))) {
      c.Failure = kExitDamaged;
      return CHM_ENUMERATOR_FAILURE;
    }
    at += static_cast<std::uint64_t>(got);
  }
  return CHM_ENUMERATOR_CONTINUE;
}

[[noreturn]] void RunChild(const std::string& fileName, int fd) {
#ifdef __linux__
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  // A crash of chmlib ends the child by its signal alone: a crash handler
  // inherited from the program would report the program itself as crashed.
  for (const int signal : {SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGALRM}) ::signal(signal, SIG_DFL);
  ::alarm(static_cast<unsigned>(std::chrono::seconds(kTimeLimit).count()) + 5);
  chmFile* h = chm_open(fileName.c_str());
  if (h == nullptr) ::_exit(kExitNotChm);
  TChildContext context;
  context.Fd = fd;
  const int listed = chm_enumerate(h, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_SPECIAL | CHM_ENUMERATE_FILES,
                                   SendObject, &context);
  // The callback's own reason is looked at first, because a stopped listing would otherwise be
  // reported as damaged even when an object was too large.
  if (context.Failure != kExitDone) ::_exit(context.Failure);
  if (listed == 0) ::_exit(kExitDamaged);
  if (!WriteAll(fd, &kEnd, sizeof kEnd)) ::_exit(kExitDamaged);
  // chm_close is left out on purpose: the process ends here anyway.
  ::_exit(kExitDone);
}

// Reads what the child sends, within the limits. False when a limit was hit.
bool ReadFromChild(int fd, std::string& stream, bool& tooLarge) {
  // The deadline is fixed once for the whole transfer, so a child that sends a few bytes now and
  // then gains no extra time.
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  char buffer[64 * 1024];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // This must come before poll, which takes a negative timeout as leave to wait for ever.
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // End of data means only that the writing end is closed; whether the child got through its
    // list is told by the end mark in ParseStream.
    if (n == 0) return true;
    stream.append(buffer, static_cast<std::size_t>(n));
    // The allowance beyond the contents is 1024 bytes per object for path and lengths: 134217728 +
    // 100000 * 1024 = 236617728 bytes in all.
    if (stream.size() > kMaxTotal + std::uint64_t{kMaxObjects} * 1024) {
      tooLarge = true;
      return false;
    }
  }
}

// The child's records into the map; false when the stream is cut short.
bool ParseStream(std::string_view stream, std::map<std::string, std::string, std::less<>>& objects) {
  std::size_t at = 0;
  auto take = [&](void* out, std::size_t size) {
    // `at` never passes the end, so the subtraction cannot wrap, whereas `at + size` could
    // overflow with a huge length from the stream.
    if (stream.size() - at < size) return false;
    std::memcpy(out, stream.data() + at, size);
    at += size;
    return true;
  };
  for (;;) {
    std::uint32_t pathLength = 0;
    if (!take(&pathLength, sizeof pathLength)) return false;
    // The mark must also be the last thing sent; bytes after it make the stream invalid.
    if (pathLength == kEnd) return at == stream.size();
    if (stream.size() - at < pathLength) return false;
    std::string path(stream.substr(at, pathLength));
    at += pathLength;
    std::uint64_t length = 0;
    if (!take(&length, sizeof length) || stream.size() - at < length) return false;
    objects[std::move(path)] = std::string(stream.substr(at, static_cast<std::size_t>(length)));
    at += static_cast<std::size_t>(length);
  }
}

// Bytes outside A-Z must match exactly. In UTF-8 the bytes of a Cyrillic letter are all above
// 0x7F, so none is mistaken for a Latin capital.
bool SameIgnoringLatinCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// An empty name has to stay empty, since NormalChmPath would turn it into "/" and a missing entry
// would look like a path.
std::string SystemPath(const std::string& name) { return name.empty() ? std::string() : NormalChmPath(name); }

}  // namespace

std::unique_ptr<TChmFile> TChmFile::Open(const std::string& fileName, TChmError* error) {
  TChmError ignored;
  TChmError& result = error != nullptr ? *error : ignored;
  result = TChmError::CannotRead;

  // What this process can say for itself, before a child is started.
  const int probe = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (probe < 0) return nullptr;
  struct stat info {};
  const bool plainFile = ::fstat(probe, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
  ::close(probe);
  if (!plainFile) return nullptr;

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return nullptr;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return nullptr;
  }
  if (child == 0) {
    ::close(pipeFds[0]);
    RunChild(fileName, pipeFds[1]);
  }
  ::close(pipeFds[1]);

  std::string stream;
  bool tooLarge = false;
  // The pipe is drained before waitpid: a child with more to send than the pipe holds blocks in
  // write and would never exit. Closing the parent's writing end beforehand is what lets the read
  // reach an end at all.
  const bool complete = ReadFromChild(pipeFds[0], stream, tooLarge);
  ::close(pipeFds[0]);
  // A child cut off by a limit may still be running, and without the signal the wait below would
  // last as long as it does.
  if (!complete) ::kill(child, SIGKILL);
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  const int waitError = waited < 0 ? errno : 0;

  const bool exited = waited == child && WIFEXITED(status);
  // A child ended by a signal gets -1, which matches no exit code and so comes out as Damaged.
  const int code = exited ? WEXITSTATUS(status) : -1;
  if (tooLarge || code == kExitTooLarge) {
    result = TChmError::TooLarge;
    return nullptr;
  }
  if (code == kExitNotChm) {
    result = TChmError::CannotRead;
    return nullptr;
  }
  // With SIGCHLD ignored the status is lost; the end mark still tells.
  const bool childOk = code == kExitDone || waitError == ECHILD;
  auto file = std::unique_ptr<TChmFile>(new TChmFile);
  if (!complete || !childOk || !ParseStream(stream, file->FObjects)) {
    result = TChmError::Damaged;
    return nullptr;
  }
  file->ReadSystem();
  result = TChmError::None;
  return file;
}

void TChmFile::ReadSystem() {
  const std::string* record = Find("/#SYSTEM");
  if (record == nullptr) return;
  const TChmSystem system = ParseChmSystem(*record);
  FTitle = system.Title;
  FDefaultTopic = SystemPath(system.DefaultTopic);
  FContentsFile = SystemPath(system.ContentsFile);
}

// The second pass walks the whole map and takes the first match in sorted order. The pointer leads
// into FObjects and is good only while this TChmFile lives.
const std::string* TChmFile::Find(std::string_view path) const {
  if (auto it = FObjects.find(path); it != FObjects.end()) return &it->second;
  for (const auto& [name, bytes] : FObjects)
    if (SameIgnoringLatinCase(name, path)) return &bytes;
  return nullptr;
}

std::vector<std::string> TChmFile::Paths() const {
  std::vector<std::string> paths;
  for (const auto& [name, bytes] : FObjects)
    if (name.rfind("/#", 0) != 0 && name.rfind("/$", 0) != 0) paths.push_back(name);
  return paths;
}

TChmSystem ParseChmSystem(std::string_view record) {
  TChmSystem system;
  if (record.size() < 4) return system;
  std::size_t at = 4;  // the version
  while (record.size() - at >= 4) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(record[i])); };
    // Both numbers are stored low byte first: 03 00 gives code 3, and 2C 01 gives length 44 + 256
    // = 300. Going through unsigned char keeps bytes from 0x80 up from turning negative.
    const unsigned code = byte(at) | byte(at + 1) << 8;
    const std::size_t length = byte(at + 2) | byte(at + 3) << 8;
    at += 4;
    if (record.size() - at < length) break;
    std::string_view data = record.substr(at, length);
    at += length;
    // The text ends at its first zero byte; without one, find gives npos and min keeps the whole
    // entry.
    data = data.substr(0, std::min(data.size(), data.find('\0')));
    switch (code) {
      case 0: system.ContentsFile = data; break;
      case 2: system.DefaultTopic = data; break;
      case 3: system.Title = data; break;
      default: break;
    }
  }
  return system;
}

// Backslashes count as slashes, and a ".." at the top is dropped: "a\b/../c.htm" gives "/a/c.htm"
// and "../x" gives "/x". The parts are views into `unified`, which must stay unchanged until the
// result is joined.
std::string NormalChmPath(std::string_view path) {
  std::vector<std::string_view> parts;
  std::string unified(path);
  std::replace(unified.begin(), unified.end(), '\\', '/');
  std::string_view rest = unified;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string result;
  for (const std::string_view part : parts) {
    result += '/';
    result += part;
  }
  // A closing slash is kept, so "dir/" gives "/dir/". Testing `result` first also guards back():
  // an empty path has no parts and gives "/" without reaching it.
  if (result.empty() || unified.back() == '/') result += '/';
  return result;
}

}  // namespace help
