#include "storage/DocumentStorage.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>

#include "model/Codepage.h"
#include "model/ConvertError.h"
#include "storage/FileLoader.h"
#include "storage/StorageErrors.h"

namespace {

constexpr std::string_view kSignature = "NDFL";
constexpr std::size_t kLengthWidth = 4;
// Every stream name in use begins with it; the index holds only such values.
constexpr std::uint8_t kNamePrefix = '@';

// Right-aligned copy into a field of width w, the rest filled; a longer text
// gives its first w bytes; an empty text leaves the field as it was.
void PutField(std::uint8_t* dest, std::string_view text, std::size_t w, char fill) {
  if (w == 0 || text.empty()) return;
  if (text.size() >= w) {
    std::memcpy(dest, text.data(), w);
    return;
  }
  std::size_t pad = w - text.size();
  std::memset(dest, fill, pad);
  std::memcpy(dest + pad, text.data(), text.size());
}

// Quoted, in UTF-8 and short enough for a message.
std::string Quote(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown = codepage::Cp1251ToUtf8(text.substr(0, kShown));
  return "'" + shown + (text.size() > kShown ? "…'" : "'");
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Digits only; nullopt-like failure is reported by the caller. Values beyond
// the limit stop early, so a long run of digits cannot overflow.
bool ParseUnsigned(std::string_view text, std::uint64_t limit, std::uint64_t& out) {
  if (!AllDigits(text)) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > limit) return false;
  }
  out = v;
  return true;
}

// The four digits of a length field, or -1 when they are not four digits.
int LengthDigits(const std::uint8_t* p) {
  const unsigned a = p[0] - 48u, b = p[1] - 48u, c = p[2] - 48u, d = p[3] - 48u;
  if (a > 9 || b > 9 || c > 9 || d > 9) return -1;
  return static_cast<int>(a * 1000 + b * 100 + c * 10 + d);
}

std::size_t LengthField(const std::uint8_t* p) {
  const int n = LengthDigits(p);
  if (n < 0) {
    std::string_view field(reinterpret_cast<const char*>(p), kLengthWidth);
    throw EConvertError(Quote(field) + " не является длиной значения");
  }
  return static_cast<std::size_t>(n);
}

// A value's text ends early at a zero byte.
std::string_view UpToZero(std::string_view bytes) {
  const void* zero = std::memchr(bytes.data(), 0, bytes.size());
  return zero ? bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data())) : bytes;
}

// Four digits, zero-filled: a length of at most 9999.
void PutLength(std::uint8_t* p, std::size_t n) {
  p[0] = static_cast<std::uint8_t>('0' + n / 1000);
  p[1] = static_cast<std::uint8_t>('0' + n / 100 % 10);
  p[2] = static_cast<std::uint8_t>('0' + n / 10 % 10);
  p[3] = static_cast<std::uint8_t>('0' + n % 10);
}

}  // namespace

namespace storage_number {

std::int32_t ToInteger(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  std::uint64_t v = 0;
  // The writer stores a negative number as its unsigned 32-bit form, so the
  // upper half of that range reads back as the negative it stands for.
  if (!ParseUnsigned(digits, negative ? 0x80000000ull : 0xFFFFFFFFull, v))
    throw EConvertError(Quote(text) + " не является целым числом");
  std::uint32_t bits = static_cast<std::uint32_t>(v);
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

std::uint16_t ToWord(std::string_view text) {
  std::uint64_t v = 0;
  if (!ParseUnsigned(text, 0xFFFF, v)) throw EConvertError(Quote(text) + " не является числом от 0 до 65535");
  return static_cast<std::uint16_t>(v);
}

}  // namespace storage_number

mTDocumentStorage::mTDocumentStorage(mTFileLoader* loader) : loader_(loader) {
  if (loader_ && loader_->Mapped()) {
    base_ = loader_->View();
    size_ = loader_->MapSize();
    readOnly_ = loader_->ReadOnly();
  }
}

void mTDocumentStorage::Reset() {
  position_ = 0;
  opened_ = false;
  created_ = false;
  ForgetIndex();
}

void mTDocumentStorage::CreateStorage(const std::string& name) {
  if (!loader_) throw mEMemoryAllocate(storage_msg::kNoLoader, 50);
  if (readOnly_) throw mEWriteStorage(storage_msg::kReadOnlyWrite, 51);
  if (opened_ || created_) throw mEAlreadyCreated(storage_msg::kAlreadyCreated, 52);
  if (size_ < kHeaderSize) throw mEWriteStorage(storage_msg::kPastEnd, 53);
  opened_ = true;
  created_ = true;
  PutField(base_, kSignature, 4, ' ');
  PutField(base_ + 4, name, 20, ' ');
  PutField(base_ + 24, std::to_string(1), 2, '0');
  PutField(base_ + 26, std::to_string(0), 2, '0');
  PutField(base_ + 28, std::string(32, 'F'), 32, ' ');
  storageName_ = name;
  position_ = kHeaderSize;
}

void mTDocumentStorage::OpenStorage() {
  if (opened_ || created_) throw mEAlreadyCreated(storage_msg::kAlreadyCreated, 69);
  const char* p = reinterpret_cast<const char*>(base_);
  if (size_ >= kSignature.size() && std::string_view(p, kSignature.size()) != kSignature) {
    Reset();
    throw mEBadStorage(storage_msg::kBadFormat, 68);
  }
  if (size_ < kHeaderSize) {
    Reset();
    throw mEBadStorage(storage_msg::kBadFormat, 65);
  }
  opened_ = true;
  try {
    storageName_ = codepage::Trim(std::string_view(p + 4, 20));
  } catch (const std::bad_alloc&) {
    throw mEMemoryAllocate(storage_msg::kNoMemory, 61);
  }
  storage_number::ToInteger(std::string_view(p + 24, 2));
  storage_number::ToInteger(std::string_view(p + 26, 2));
  position_ = kHeaderSize;
}

namespace {

// FNV-1a: names are short, and this is all the table needs.
std::uint64_t HashName(std::string_view name) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

void mTDocumentStorage::BuildIndex() {
  try {
    ForgetIndex();
    std::uint64_t pos = kHeaderSize;
    while (pos < size_) {
      const std::uint8_t* p = base_ + pos;
      const int n = size_ - pos < kLengthWidth ? -1 : LengthDigits(p);
      if (n < 0 || size_ - pos - kLengthWidth < static_cast<std::uint64_t>(n)) {
        indexCut_ = true;  // what follows cannot be told apart into values
        break;
      }
      pos += kLengthWidth + static_cast<std::uint64_t>(n);
      // Only values that can be names in use go into the index.
      if (n > 0 && p[kLengthWidth] == kNamePrefix)
        streams_.push_back({std::string_view(reinterpret_cast<const char*>(p + kLengthWidth), n), pos});
    }
    walked_ = pos;
    // The first value with a name wins; later ones are dropped.
    std::size_t slots = 16;
    while (slots < streams_.size() * 2) slots *= 2;
    table_.assign(slots, kEmpty);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < streams_.size(); ++i) {
      const std::string_view name = streams_[i].name;
      std::size_t slot = HashName(name) & (slots - 1);
      bool seen = false;
      for (; table_[slot] != kEmpty; slot = (slot + 1) & (slots - 1))
        if (streams_[table_[slot]].name == name) {
          seen = true;
          break;
        }
      if (seen) continue;
      streams_[kept] = streams_[i];
      table_[slot] = static_cast<std::uint32_t>(kept++);
    }
    streams_.resize(kept);
  } catch (const std::bad_alloc&) {
    ForgetIndex();
    throw mEMemoryAllocate(storage_msg::kNoMemory, 214);
  }
  indexed_ = true;
}

std::size_t mTDocumentStorage::Find(std::string_view name) const {
  const std::size_t mask = table_.size() - 1;
  for (std::size_t slot = HashName(name) & mask; table_[slot] != kEmpty; slot = (slot + 1) & mask)
    if (streams_[table_[slot]].name == name) return table_[slot];
  return streams_.size();
}

void mTDocumentStorage::ForgetIndex() noexcept {
  indexed_ = false;
  indexCut_ = false;
  walked_ = 0;
  streams_.clear();
  table_.clear();
  next_ = 0;
}

void mTDocumentStorage::OpenStream(std::string_view name) {
  if (!opened_) throw mEObjectAccess(storage_msg::kNotInitialised, 211);
  if (!indexed_) BuildIndex();  // also checks every length field once
  if (!name.empty() && name.front() == kNamePrefix) {
    std::size_t i = next_;
    if (i >= streams_.size() || streams_[i].name != name) i = Find(name);
    if (i < streams_.size()) {
      position_ = streams_[i].after;
      next_ = i + 1;
      return;
    }
  } else {
    // Any other name: the same walk, done for this one name.
    for (std::uint64_t pos = kHeaderSize; pos < walked_;) {
      const std::uint8_t* p = base_ + pos;
      const auto n = static_cast<std::size_t>(LengthDigits(p));
      pos += kLengthWidth + n;
      if (std::string_view(reinterpret_cast<const char*>(p + kLengthWidth), n) == name) {
        position_ = pos;
        return;
      }
    }
  }
  // Not there, or perhaps only beyond the damage.
  if (indexCut_) throw mEBadStorage(storage_msg::kBadFormat, 213);
  throw mEOpenStream(storage_msg::kNoStream, 210);
}

std::string_view mTDocumentStorage::ReadValue(const Codes& codes) {
  if (!opened_) throw mEObjectAccess(storage_msg::kNotInitialised, codes.notOpened);
  if (position_ > size_ || size_ - position_ < kLengthWidth) throw mEBadStorage(storage_msg::kBadFormat, codes.pastEnd);
  const std::uint8_t* p = base_ + position_;
  std::size_t n = LengthField(p);
  if (size_ - position_ - kLengthWidth < n) throw mEBadStorage(storage_msg::kBadFormat, codes.pastEnd);
  position_ += kLengthWidth + n;
  return UpToZero(std::string_view(reinterpret_cast<const char*>(p + kLengthWidth), n));
}

std::string mTDocumentStorage::ReadString() {
  std::string_view bytes = ReadValue({93, 94});
  try {
    return std::string(bytes);
  } catch (const std::bad_alloc&) {
    throw mEMemoryAllocate(storage_msg::kNoMemory, 91);
  }
}

std::int32_t mTDocumentStorage::ReadInteger() { return storage_number::ToInteger(ReadValue({102, 103})); }

std::uint16_t mTDocumentStorage::ReadWord() {
  return static_cast<std::uint16_t>(storage_number::ToInteger(ReadValue({112, 113})));
}

std::uint16_t mTDocumentStorage::ReadCount() { return storage_number::ToWord(ReadValue({112, 113})); }

Money mTDocumentStorage::ReadMoney() {
  std::string_view text = ReadValue({122, 123});
  if (auto m = Money::Parse(text)) return *m;
  throw EConvertError(Quote(text) + " не является суммой");
}

void mTDocumentStorage::WriteValue(std::string_view text, std::uint16_t readOnlyCode, std::uint16_t notOpenedCode,
                                   std::uint16_t tooLongCode, std::uint16_t pastEndCode, bool readOnlyFirst) {
  if (readOnlyFirst && readOnly_) throw mEWriteStorage(storage_msg::kReadOnlyWrite, readOnlyCode);
  if (!opened_) throw mEObjectAccess(storage_msg::kNotInitialised, notOpenedCode);
  if (readOnly_) throw mEWriteStorage(storage_msg::kReadOnlyWrite, readOnlyCode);
  if (text.size() > kMaxValueLength) throw mEWriteStorage(storage_msg::kValueTooLong, tooLongCode);
  if (position_ > size_ || size_ - position_ < kLengthWidth + text.size())
    throw mEWriteStorage(storage_msg::kPastEnd, pastEndCode);
  std::uint8_t* p = base_ + position_;
  PutLength(p, text.size());
  if (!text.empty()) std::memcpy(p + kLengthWidth, text.data(), text.size());
  position_ += kLengthWidth + text.size();
}

void mTDocumentStorage::BeginStream(std::string_view name) { WriteValue(name, 81, 82, 84, 83, false); }

bool mTDocumentStorage::WriteString(std::string_view text) {
  WriteValue(text, 150, 151, 153, 152, true);
  return true;
}

bool mTDocumentStorage::WriteInteger(std::int32_t value) {
  char buf[10];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint32_t>(value));
  WriteValue(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), 160, 161, 153, 162, true);
  return true;
}

bool mTDocumentStorage::WriteWord(std::uint16_t value) {
  char buf[5];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  WriteValue(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), 170, 171, 153, 172, true);
  return true;
}

bool mTDocumentStorage::WriteMoney(Money value) {
  char buf[Money::kMaxTextSize];
  WriteValue(std::string_view(buf, value.ToChars(buf)), 180, 181, 153, 182, true);
  return true;
}
