// The least a reader of a declaration file does, for bench/cli-speed to
// measure `totals` and `check` against: no Qt, no declaration classes. It
// maps the file, walks its chain of values from the header and parses every
// one by the loader's rules (storage/ValueRules.h), keeping the entries in a
// std::vector with their source names in one buffer. Prints the number of
// entries and the sum of their amounts; exit status 1 when the file is not a
// declaration laid out in the order the program writes it.
//
//   tavelia_bench_min_reader FILE

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "storage/ValueRules.h"

namespace {

struct TEntry {
  std::int32_t Code = 0;
  std::uint32_t NameAt = 0, NameSize = 0;  // in TFile::Names
  Money Amount, TaxWithheld, Rate, TaxableAmount;
};

class TFile {
public:
  TFile(const char* p, std::size_t size) : at_(p), end_(p + size) {}

  bool Read() {
    constexpr std::size_t kHeader = 60;
    std::uint64_t version;
    if (static_cast<std::size_t>(end_ - at_) < kHeader || std::memcmp(at_, "NDFL", 4) != 0 ||
        !storage_value::Digits(std::string_view(at_ + 24, 2), 99, version) ||
        !storage_value::Digits(std::string_view(at_ + 26, 2), 99, version))
      return false;
    at_ += kHeader;
    const std::pair<const char*, int> person[] = {
        {"@PersonNaim", 5}, {"@PersonDocument", 5}, {"@PersonAddress", 10}, {"@HomePhone", 2}, {"@WorkPhone", 2}};
    for (const auto& [name, texts] : person) {
      if (!Stream(name)) return false;
      for (int i = 0; i < texts; ++i)
        if (!Text()) return false;
    }
    std::uint16_t n = 0;
    std::string_view v;
    if (!Stream("@DeclInquiry") || !Data(v) || !storage_value::Count(v, n)) return false;
    Entries.resize(n);
    for (std::uint32_t k = 0; k < n; ++k) {
      char name[20];
      std::snprintf(name, sizeof name, "@Income%03u", k);
      TEntry& e = Entries[k];
      if (!Stream(name) || !Data(v) || !storage_value::Integer(v, e.Code)) return false;
      e.NameAt = static_cast<std::uint32_t>(Names.size());
      if (!Text()) return false;
      e.NameSize = static_cast<std::uint32_t>(Names.size()) - e.NameAt;
      for (Money* m : {&e.Amount, &e.TaxWithheld, &e.Rate, &e.TaxableAmount})
        if (!Data(v) || !storage_value::Amount(v, *m)) return false;
    }
    Money advance, expected;
    std::uint16_t word;
    if (!Stream("@Avans") || !Data(v) || !storage_value::Amount(v, advance) || !Data(v) ||
        !storage_value::Amount(v, expected) || !Text() || !Text())
      return false;
    for (int i = 0; i < 3; ++i)
      if (!Data(v) || !storage_value::Word(v, word)) return false;
    return true;
  }

  std::vector<TEntry> Entries;
  std::string Names;  // every text of the file, one after the other

private:
  bool Next(std::string_view& value) {
    if (end_ - at_ < 4) return false;
    const int n = storage_value::LengthDigits(reinterpret_cast<const std::uint8_t*>(at_));
    if (n < 0 || end_ - at_ - 4 < n) return false;
    value = std::string_view(at_ + 4, static_cast<std::size_t>(n));
    at_ += 4 + n;
    return true;
  }
  bool Stream(std::string_view name) {
    std::string_view v;
    return Next(v) && v == name;
  }
  bool Data(std::string_view& v) { return Next(v) && (v.empty() || v.front() != '@'); }
  bool Text() {
    std::string_view v;
    if (!Data(v)) return false;
    Names += storage_value::UpToZero(v);
    return true;
  }

  const char* at_;
  const char* end_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    std::perror(argv[1]);
    return 2;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  void* view = size ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
  if (view == MAP_FAILED) {
    std::perror(argv[1]);
    return 2;
  }
  TFile file(static_cast<const char*>(view), size);
  file.Names.reserve(size / 2);
  if (!file.Read()) {
    std::fprintf(stderr, "%s: not a declaration in file order\n", argv[1]);
    return 1;
  }
  Money sum;
  for (const TEntry& e : file.Entries) sum += e.Amount;
  std::printf("%zu entries, %s\n", file.Entries.size(), sum.ToString().c_str());
  return 0;
}
