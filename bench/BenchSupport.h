#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "model/DeclClass.h"

// What the benchmark programs share.

// A fresh folder for one benchmark program, removed at the end.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavelia-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string File(const char* name) const { return (path_ / name).string(); }

private:
  std::filesystem::path path_;
};

// Incomes that look typed: a code, a source name of some length, amounts
// with kopecks; every third one at 30 %, the others at the special rate.
inline void AddTypedIncomes(TDeclClass& d, int incomes, std::int64_t specialRate) {
  for (int i = 0; i < incomes; ++i) {
    TPercent e;
    e.Code = 1010 + i % 50;
    const std::string name = "Source of income number " + std::to_string(i);
    e.Amount = Money::FromUnits(1234567 + i * 10000LL);
    e.TaxWithheld = Money::FromUnits(370370 + i);
    e.TaxableAmount = e.Amount;
    if (i % 3 == 0) {
      e.Rate = Money::FromRoubles(30);
      d.Incomes30.Add(e, name);
    } else {
      e.Rate = Money::FromRoubles(specialRate);
      d.IncomesSpecial.Add(e, name);
    }
  }
}

// Maps the file read-only for the time of f(bytes, size), as the plainest reader would.
template <class F>
void OverMappedFile(const std::string& path, F f) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  ::fstat(fd, &st);
  const auto size = static_cast<std::size_t>(st.st_size);
  void* view = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  f(static_cast<const unsigned char*>(view), size);
  ::munmap(view, size);
  ::close(fd);
}
