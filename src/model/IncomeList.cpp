#include "model/IncomeList.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

// The bytes of a name that was changed or deleted stay in the buffer until it
// next grows; under AddressSanitizer they are marked unreadable meanwhile, so
// that a name read after its entry changed is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define TAVELIA_POISON_NAMES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVELIA_POISON_NAMES 1
#endif
#endif

#ifdef TAVELIA_POISON_NAMES
#include <sanitizer/asan_interface.h>
#define POISON_BYTES(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define UNPOISON_BYTES(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POISON_BYTES(p, n) ((void)(p), (void)(n))
#define UNPOISON_BYTES(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr std::size_t kMostText = std::numeric_limits<std::uint32_t>::max();

[[noreturn]] void Outside(std::size_t i) {
  throw std::out_of_range("Income index " + std::to_string(i) + " outside the list");
}

}  // namespace

TIncomeList::TIncomeList(const TIncomeList& other) : entries_(other.entries_), names_(other.names_.size()) {
  if (other.live_ == 0) return;
  Regrow(other.live_);
  for (std::size_t k = 0; k < names_.size(); ++k) {
    const TName from = other.names_[k];
    if (from.size == 0) continue;
    UNPOISON_BYTES(text_.get() + used_, from.size);
    std::memcpy(text_.get() + used_, other.text_.get() + from.at, from.size);
    names_[k] = {static_cast<std::uint32_t>(used_), from.size};
    used_ += from.size;
  }
  live_ = used_;
}

TIncomeList& TIncomeList::operator=(const TIncomeList& other) {
  if (this != &other) {
    TIncomeList copy(other);
    swap(copy);
  }
  return *this;
}

TIncomeList::TIncomeList(TIncomeList&& other) noexcept { swap(other); }

TIncomeList& TIncomeList::operator=(TIncomeList&& other) noexcept {
  if (this != &other) {
    TIncomeList gone(std::move(other));
    swap(gone);
  }
  return *this;
}

TIncomeList::~TIncomeList() { Free(); }

void TIncomeList::swap(TIncomeList& other) noexcept {
  entries_.swap(other.entries_);
  names_.swap(other.names_);
  text_.swap(other.text_);
  std::swap(used_, other.used_);
  std::swap(capacity_, other.capacity_);
  std::swap(live_, other.live_);
}

TPercent& TIncomeList::At(std::size_t i) {
  if (i >= entries_.size()) Outside(i);
  return entries_[i];
}

const TPercent& TIncomeList::At(std::size_t i) const {
  if (i >= entries_.size()) Outside(i);
  return entries_[i];
}

std::string_view TIncomeList::SourceName(std::size_t i) const {
  if (i >= names_.size()) Outside(i);
  const TName n = names_[i];
  return n.size == 0 ? std::string_view() : std::string_view(text_.get() + n.at, n.size);
}

void TIncomeList::SetSourceName(std::size_t i, std::string_view name) {
  if (i >= names_.size()) Outside(i);
  // A name taken from this very list would move when the buffer grows.
  std::string own;
  if (!name.empty() && text_ && name.data() >= text_.get() && name.data() < text_.get() + capacity_) {
    own.assign(name);
    name = own;
  }
  TName& n = names_[i];
  if (name.size() <= n.size) {
    // In place; what is left of the longer one is freed.
    if (!name.empty()) std::memmove(text_.get() + n.at, name.data(), name.size());
    POISON_BYTES(text_.get() + n.at + name.size(), n.size - name.size());
    live_ -= n.size - name.size();
    n.size = static_cast<std::uint32_t>(name.size());
    return;
  }
  char* to = Room(name.size());  // may have moved every name, this one too
  TName& m = names_[i];
  POISON_BYTES(text_.get() + m.at, m.size);
  std::memcpy(to, name.data(), name.size());
  live_ += name.size() - m.size;
  m = {static_cast<std::uint32_t>(to - text_.get()), static_cast<std::uint32_t>(name.size())};
}

std::size_t TIncomeList::Add(const TPercent& entry, std::string_view sourceName) {
  std::string own;
  if (!sourceName.empty() && text_ && sourceName.data() >= text_.get() && sourceName.data() < text_.get() + capacity_) {
    own.assign(sourceName);
    sourceName = own;
  }
  // Everything that may fail comes first: a list that cannot grow stays as it was.
  if (entries_.size() == entries_.capacity()) entries_.reserve(std::max<std::size_t>(16, 2 * entries_.size()));
  if (names_.size() < entries_.capacity()) names_.reserve(entries_.capacity());
  TName n;
  if (!sourceName.empty()) {
    char* to = Room(sourceName.size());
    std::memcpy(to, sourceName.data(), sourceName.size());
    n = {static_cast<std::uint32_t>(to - text_.get()), static_cast<std::uint32_t>(sourceName.size())};
    live_ += sourceName.size();
  }
  entries_.push_back(entry);
  names_.push_back(n);
  return entries_.size() - 1;
}

void TIncomeList::Delete(std::size_t i) {
  if (i >= entries_.size()) Outside(i);
  const TName n = names_[i];
  POISON_BYTES(text_.get() + n.at, n.size);
  live_ -= n.size;
  if (n.size != 0 && n.at + n.size == used_) used_ = n.at;  // the last name: its room is taken again
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(i));
  if (entries_.empty()) used_ = 0;
}

void TIncomeList::clear() {
  entries_.clear();
  names_.clear();
  POISON_BYTES(text_.get(), used_);
  used_ = live_ = 0;
}

void TIncomeList::reserve(std::size_t entries, std::size_t nameBytes) {
  entries_.reserve(entries);
  names_.reserve(entries);
  if (nameBytes > capacity_ - used_) Regrow(live_ + nameBytes);
}

void TIncomeList::resize(std::size_t n) {
  while (entries_.size() > n) Delete(entries_.size() - 1);
  if (n > entries_.size()) {
    reserve(n);
    entries_.resize(n);
    names_.resize(n);
  }
}

char* TIncomeList::Room(std::size_t bytes) {
  if (bytes > capacity_ - used_) Regrow(std::min(kMostText, 2 * (live_ + bytes)));
  if (bytes > capacity_ - used_) throw std::length_error("Source names of one list too long");
  char* to = text_.get() + used_;
  UNPOISON_BYTES(to, bytes);
  used_ += bytes;
  return to;
}

// A new buffer of that many bytes (and at least a few hundred) with the names
// in use packed at its start, in the order of their entries.
void TIncomeList::Regrow(std::size_t atLeast) {
  if (atLeast > kMostText) throw std::length_error("Source names of one list too long");
  const std::size_t capacity = std::max<std::size_t>(atLeast, 256);
  std::unique_ptr<char[]> text(new char[capacity]);
  std::size_t used = 0;
  for (TName& n : names_) {
    if (n.size == 0) continue;
    std::memcpy(text.get() + used, text_.get() + n.at, n.size);
    n.at = static_cast<std::uint32_t>(used);
    used += n.size;
  }
  POISON_BYTES(text.get() + used, capacity - used);
  Free();
  text_ = std::move(text);
  capacity_ = capacity;
  used_ = live_ = used;
}

void TIncomeList::Free() {
  UNPOISON_BYTES(text_.get(), capacity_);
  text_.reset();
  capacity_ = used_ = 0;
}
