#include "storage/DocumentStorage.h"

#include <algorithm>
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

std::size_t LengthField(const std::uint8_t* p) {
  std::string_view field(reinterpret_cast<const char*>(p), kLengthWidth);
  std::uint64_t n = 0;
  if (!ParseUnsigned(field, 9999, n)) throw EConvertError(Quote(field) + " не является длиной значения");
  return static_cast<std::size_t>(n);
}

// A value's text ends early at a zero byte.
std::string_view UpToZero(std::string_view bytes) {
  auto zero = bytes.find('\0');
  return zero == std::string_view::npos ? bytes : bytes.substr(0, zero);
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

void mTDocumentStorage::BuildIndex() {
  try {
    // Every stream takes at least a few dozen bytes; guessing low avoids most rehashing.
    byName_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size_ / 128, 1u << 20)));
    std::uint64_t pos = kHeaderSize;
    while (pos < size_) {
      if (size_ - pos < kLengthWidth) throw mEBadStorage(storage_msg::kBadFormat, 213);
      const std::uint8_t* p = base_ + pos;
      std::uint64_t n = 0;
      if (!ParseUnsigned(std::string_view(reinterpret_cast<const char*>(p), kLengthWidth), 9999, n) ||
          size_ - pos - kLengthWidth < n)
        throw mEBadStorage(storage_msg::kBadFormat, 213);
      pos += kLengthWidth + n;
      // Only values that can be names in use go into the index; the first
      // value with that text wins, later ones are ignored.
      if (n > 0 && p[kLengthWidth] == kNamePrefix) {
        std::string_view name(reinterpret_cast<const char*>(p + kLengthWidth), n);
        if (byName_.emplace(name, streams_.size()).second) streams_.push_back({name, pos});
      }
    }
  } catch (const std::bad_alloc&) {
    ForgetIndex();
    throw mEMemoryAllocate(storage_msg::kNoMemory, 214);
  } catch (...) {
    ForgetIndex();
    throw;
  }
  indexed_ = true;
}

void mTDocumentStorage::ForgetIndex() noexcept {
  indexed_ = false;
  streams_.clear();
  byName_.clear();
  next_ = 0;
}

void mTDocumentStorage::OpenStream(std::string_view name) {
  if (!opened_) throw mEObjectAccess(storage_msg::kNotInitialised, 211);
  if (!indexed_) BuildIndex();  // also checks every length field once
  if (!name.empty() && name.front() == kNamePrefix) {
    std::size_t i = next_;
    if (i >= streams_.size() || streams_[i].name != name) {
      auto it = byName_.find(name);
      if (it == byName_.end()) throw mEOpenStream(storage_msg::kNoStream, 210);
      i = it->second;
    }
    position_ = streams_[i].after;
    next_ = i + 1;
    return;
  }
  // Any other name: the same walk, done for this one name.
  for (std::uint64_t pos = kHeaderSize; pos < size_;) {
    const std::uint8_t* p = base_ + pos;
    std::size_t n = LengthField(p);
    pos += kLengthWidth + n;
    if (std::string_view(reinterpret_cast<const char*>(p + kLengthWidth), n) == name) {
      position_ = pos;
      return;
    }
  }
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

std::uint16_t mTDocumentStorage::ReadWord() { return storage_number::ToWord(ReadValue({112, 113})); }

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
  PutField(p, std::to_string(text.size()), kLengthWidth, '0');
  PutField(p + kLengthWidth, text, text.size(), ' ');
  position_ += kLengthWidth + text.size();
}

void mTDocumentStorage::BeginStream(std::string_view name) { WriteValue(name, 81, 82, 84, 83, false); }

bool mTDocumentStorage::WriteString(std::string_view text) {
  WriteValue(text, 150, 151, 153, 152, true);
  return true;
}

bool mTDocumentStorage::WriteInteger(std::int32_t value) {
  WriteValue(std::to_string(static_cast<std::uint32_t>(value)), 160, 161, 153, 162, true);
  return true;
}

bool mTDocumentStorage::WriteWord(std::uint16_t value) {
  WriteValue(std::to_string(value), 170, 171, 153, 172, true);
  return true;
}

bool mTDocumentStorage::WriteMoney(Money value) {
  WriteValue(value.ToString(), 180, 181, 153, 182, true);
  return true;
}
