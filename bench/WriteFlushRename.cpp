// What writing a file of a given size costs at least, for bench/cli-speed to
// measure `export` against: the bytes (lines of text made with memcpy) go
// into a new temporary beside the target in pieces of 256 KB, as the export
// writes them, which is flushed to the disk and renamed over the target, and
// the folder flushed. With "early", the pieces before the last one are set
// on their way to the disk every 512 KB as the program's own replacement of a
// file does (TAtomicFile::Write); without it, the flush does all of that.
//
//   tavelia_bench_write_flush_rename SIZE TARGET [early]

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "early") == 0)) {
    std::fprintf(stderr, "usage: %s SIZE TARGET [early]\n", argv[0]);
    return 2;
  }
  const bool early = argc == 4;
  const std::size_t size = std::strtoull(argv[1], nullptr, 10);
  const std::string target = argv[2];
  const std::string temp = target + ".tmp";
  const std::string folder = target.find('/') == std::string::npos ? "." : target.substr(0, target.rfind('/') + 1);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(temp.c_str());
    return 1;
  }
  static char piece[256 * 1024];
  const char line[] = "Source of income number 12345,1010,1234.50,370\r\n###\r\n";
  for (std::size_t at = 0; at < sizeof piece; at += sizeof line - 1)
    std::memcpy(piece + at, line, std::min(sizeof line - 1, sizeof piece - at));
  off_t written = 0, writtenBack = 0;
  for (std::size_t left = size; left > 0;) {
    const std::size_t n = left < sizeof piece ? left : sizeof piece;
    if (early && written - writtenBack >= 512 * 1024) {
      ::sync_file_range(fd, writtenBack, written - writtenBack, SYNC_FILE_RANGE_WRITE);
      writtenBack = written;
    }
    if (::write(fd, piece, n) != static_cast<ssize_t>(n)) {
      std::perror(temp.c_str());
      return 1;
    }
    left -= n;
    written += static_cast<off_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
    std::perror(target.c_str());
    return 1;
  }
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) {
    std::perror(folder.c_str());
    return 1;
  }
  ::close(dir);
  return 0;
}
