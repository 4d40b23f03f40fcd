/*
 * Reads and writes length-prefixed values in the memory a loader provides, starting right after a
 * fixed header. CreateStorage or OpenStorage has to succeed first, and Reset must come before
 * either is used again. Reads and writes share one position, which moves past a value only after
 * its bounds are checked. Finding a stream relies on a walk over the values that remembers where
 * "@" names were met; sequential reads push that walk forward, so later searches for such names
 * continue from there.
 */
#include "storage/DocumentStorage.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>

#include "model/Codepage.h"
#include "model/ConvertError.h"
#include "storage/FileLoader.h"
#include "storage/StorageErrors.h"
#include "storage/ValueRules.h"

namespace {

constexpr std::string_view kSignature = "NDFL";
using storage_value::kLengthWidth;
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
  // The text "1" in a field of width 2 filled with '0' gives a pad of 1 and reads "01".
  std::size_t pad = w - text.size();
  std::memset(dest, fill, pad);
  std::memcpy(dest + pad, text.data(), text.size());
}

// Quoted, in UTF-8 and short enough for a message.
std::string Quote(std::string_view text) {
  constexpr std::size_t kShown = 40;
  // Cut before conversion: a CP1251 character is one byte, so the cut never splits one, which
  // cutting the UTF-8 text could do.
  std::string shown = codepage::Cp1251ToUtf8(text.substr(0, kShown));
  return "'" + shown + (text.size() > kShown ? "…'" : "'");
}

using storage_value::LengthDigits;
using storage_value::UpToZero;

std::size_t LengthField(const std::uint8_t* p) {
  const int n = LengthDigits(p);
  if (n < 0) {
    std::string_view field(reinterpret_cast<const char*>(p), kLengthWidth);
    throw EConvertError(Quote(field) + " не является длиной значения");
  }
  return static_cast<std::size_t>(n);
}

using storage_value::PutLength;

}  // namespace

// The digits go in first, past the room for the length, because their count is known only
// afterwards. The caller must provide up to 14 bytes: -1 is written as 4294967295, giving "0010"
// and ten digits, and the result is p + 14.
std::uint8_t* storage_value::PutInteger(std::uint8_t* p, std::int32_t value) {
  char* digits = reinterpret_cast<char*>(p + kLengthWidth);
  const auto n = static_cast<std::size_t>(std::to_chars(digits, digits + 10, static_cast<std::uint32_t>(value)).ptr - digits);
  PutLength(p, n);
  return p + kLengthWidth + n;
}

namespace storage_number {

std::int32_t ToInteger(std::string_view text) {
  std::int32_t v;
  if (!storage_value::IntegerText(text, v)) throw EConvertError(Quote(text) + " не является целым числом");
  return v;
}

std::uint16_t ToWord(std::string_view text) {
  std::uint16_t v;
  if (!storage_value::CountText(text, v)) throw EConvertError(Quote(text) + " не является числом от 0 до 65535");
  return v;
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
  // The signature is judged before the header's size: ten bytes with a foreign start give 68, ten
  // that begin with the signature give 65, and fewer than four bytes also give 65.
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
  // Both results are dropped; the calls are here to throw EConvertError when either field is not a
  // number.
  storage_number::ToInteger(std::string_view(p + 24, 2));
  storage_number::ToInteger(std::string_view(p + 26, 2));
  position_ = kHeaderSize;
}

namespace {

// Names are short: eight bytes at a time, mixed by multiplication.
std::uint64_t HashName(std::string_view name) {
  // The length seeds the hash because the last piece is padded with zero bytes: without it, "a"
  // and "a" followed by a zero byte would hash alike.
  std::uint64_t h = name.size() * 0x9E3779B97F4A7C15ull;
  const char* p = name.data();
  std::size_t left = name.size();
  while (left > 0) {
    std::uint64_t w = 0;
    const std::size_t n = left < 8 ? left : 8;
    std::memcpy(&w, p, n);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
    p += n;
    left -= n;
  }
  return h ^ (h >> 32);
}

// "@Income" and k, k below 65536, exactly as the writer names entry k (three
// digits at least, no other leading zero); -1 for any other name.
long IncomeNumber(std::string_view name) {
  // Seven bytes of prefix and three to five digits. "@Income007" gives 7 and "@Income12345" gives
  // 12345; "@Income0007" and "@Income70000" give -1 and are then kept like any other "@" name.
  if (name.size() < 10 || name.size() > 12 || std::memcmp(name.data(), "@Income", 7) != 0) return -1;
  long k = 0;
  for (char c : name.substr(7)) {
    if (c < '0' || c > '9') return -1;
    k = k * 10 + (c - '0');
  }
  if (name.size() > 10 && name[7] == '0') return -1;
  return k < 65536 ? k : -1;
}

}  // namespace

bool mTDocumentStorage::Met(std::string_view name, long k, std::uint64_t& after) const {
  if (k >= 0) {
    if (static_cast<std::size_t>(k) >= incomes_.size() || incomes_[static_cast<std::size_t>(k)] == kNotMet)
      return false;
    after = incomes_[static_cast<std::size_t>(k)];
    return true;
  }
  if (table_.empty()) return false;
  const std::size_t mask = table_.size() - 1;
  // The probe ends because Meet keeps at least half of the slots empty. An empty slot proves the
  // name absent, as entries are never removed singly.
  for (std::size_t slot = HashName(name) & mask; table_[slot] != kEmpty; slot = (slot + 1) & mask)
    if (streams_[table_[slot]].name == name) {
      after = streams_[table_[slot]].after;
      return true;
    }
  return false;
}

// With k of 0 or more the name is not looked at, so TakeIncomeStream may pass an empty one.
void mTDocumentStorage::Meet(std::string_view name, long k, std::uint64_t after) {
  try {
    if (k >= 0) {
      // As long as the highest number met: a small file pays for few.
      const auto i = static_cast<std::size_t>(k);
      if (i == incomes_.size()) {
        incomes_.push_back(after);  // the next in file order
        return;
      }
      // With numbers 0 to 2 met, meeting 5 makes the list six long and leaves 3 and 4 as kNotMet.
      if (i > incomes_.size()) incomes_.resize(i + 1, kNotMet);
      std::uint64_t& at = incomes_[i];
      if (at == kNotMet) at = after;  // the first one wins
      return;
    }
    // Grown before the slot is computed, since growing changes the mask and moves entries. A table
    // of 16 takes eight names; the ninth makes it 32.
    if ((streams_.size() + 1) * 2 > table_.size()) GrowTable();
    const std::size_t mask = table_.size() - 1;
    std::size_t slot = HashName(name) & mask;
    for (; table_[slot] != kEmpty; slot = (slot + 1) & mask)
      if (streams_[table_[slot]].name == name) return;  // the first one wins
    // The list first: a slot must never point past it.
    streams_.push_back({name, after});
    table_[slot] = static_cast<std::uint32_t>(streams_.size() - 1);
  } catch (const std::bad_alloc&) {
    throw mEMemoryAllocate(storage_msg::kNoMemory, 214);
  }
}

void mTDocumentStorage::GrowTable() {
  // Allocated before anything is changed, so running out of memory leaves the old table usable.
  std::vector<std::uint32_t> grown(table_.empty() ? 16 : table_.size() * 2, kEmpty);
  table_.swap(grown);
  const std::size_t mask = table_.size() - 1;
  for (std::size_t index = 0; index < streams_.size(); ++index) {
    std::size_t slot = HashName(streams_[index].name) & mask;
    while (table_[slot] != kEmpty) slot = (slot + 1) & mask;
    table_[slot] = static_cast<std::uint32_t>(index);
  }
}

void mTDocumentStorage::Walked(const std::uint8_t* value, std::size_t n, std::uint64_t after) {
  // Only values that can be names in use are remembered.
  if (n > 0 && value[0] == kNamePrefix) {
    const std::string_view name(reinterpret_cast<const char*>(value), n);
    Meet(name, IncomeNumber(name), after);
  }
  // Moved last: if Meet throws, the walk still stands at this value and takes it again next time.
  walked_ = after;
}

bool mTDocumentStorage::Walk() {
  if (indexCut_ || walked_ >= size_) return false;
  const std::uint8_t* p = base_ + walked_;
  // Fewer than four bytes left count as damage, not as the end; only walked_ reaching size_
  // exactly ends the walk without a cut.
  const int n = size_ - walked_ < kLengthWidth ? -1 : LengthDigits(p);
  if (n < 0 || size_ - walked_ - kLengthWidth < static_cast<std::uint64_t>(n)) {
    indexCut_ = true;  // what follows cannot be told apart into values
    return false;
  }
  Walked(p + kLengthWidth, static_cast<std::size_t>(n), walked_ + kLengthWidth + static_cast<std::uint64_t>(n));
  return true;
}

void mTDocumentStorage::ForgetIndex() noexcept {
  indexCut_ = false;
  walked_ = kHeaderSize;
  streams_.clear();
  incomes_.clear();
  table_.clear();
}

void mTDocumentStorage::OpenStream(std::string_view name) {
  if (!opened_) throw mEObjectAccess(storage_msg::kNotInitialised, 211);
  if (!name.empty() && name.front() == kNamePrefix) {
    const long k = IncomeNumber(name);
    std::uint64_t after = 0;
    // Reading on in file order: the next value is the stream, unless the
    // name came earlier.
    if (position_ == walked_ && !indexCut_ && size_ - walked_ >= kLengthWidth) {
      const std::uint8_t* p = base_ + walked_;
      if (LengthDigits(p) == static_cast<int>(name.size()) && size_ - walked_ - kLengthWidth >= name.size() &&
          storage_value::SameBytes(reinterpret_cast<const char*>(p + kLengthWidth), name.data(), name.size()) &&
          !Met(name, k, after)) {
        walked_ += kLengthWidth + name.size();
        Meet(name, k, walked_);
        position_ = walked_;
        return;
      }
    }
    // Met before, or not yet walked to, perhaps: the walk remembers only the
    // first stream of each name, so the name met is its first.
    bool found = Met(name, k, after);
    while (!found && Walk()) found = Met(name, k, after);
    if (found) {
      position_ = after;
      return;
    }
  } else {
    // Any other name: the same walk, done for this one name.
    while (Walk()) {
    }
    // This scan starts at the header on each call, over values whose lengths were checked when the
    // walk passed them. An empty name finds the first value of length 0.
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

// Call only right after PeekIncomeStream returned end for the same k, with no read, open or reset
// between: the value at walked_ is taken for the name, and neither k nor end is checked here.
void mTDocumentStorage::TakeIncomeStream(std::uint16_t k, std::uint64_t end) {
  // Where its values begin: after the name, whose length field says how long it is.
  const std::uint64_t after = walked_ + kLengthWidth + static_cast<std::uint64_t>(LengthDigits(base_ + walked_));
  Meet({}, k, after);
  walked_ = position_ = end;
}

// Repeats ReadValue's tests one at a time to find which one failed. What is left for the last line
// is a readable length that runs past the end, such as "0050" with 20 bytes behind it.
void mTDocumentStorage::RefuseRead(const Codes& codes) const {
  if (!opened_) throw mEObjectAccess(storage_msg::kNotInitialised, codes.notOpened);
  if (position_ > size_ || size_ - position_ < kLengthWidth) throw mEBadStorage(storage_msg::kBadFormat, codes.pastEnd);
  LengthField(base_ + position_);  // a length that is not four digits says so
  throw mEBadStorage(storage_msg::kBadFormat, codes.pastEnd);
}

// Every read goes through here: the failures out of the way.
inline std::string_view mTDocumentStorage::ReadValue(const Codes& codes) {
  const std::uint8_t* p = base_ + position_;
  int digits = -1;
  // The order matters: position_ is known to be within size_ before the subtraction, which would
  // otherwise wrap, and four bytes are known to be there before LengthDigits reads them.
  if (!opened_ || position_ > size_ || size_ - position_ < kLengthWidth || (digits = LengthDigits(p)) < 0 ||
      size_ - position_ - kLengthWidth < static_cast<std::uint64_t>(digits)) [[unlikely]]
    RefuseRead(codes);
  const auto n = static_cast<std::size_t>(digits);
  const std::uint64_t after = position_ + kLengthWidth + n;
  // A value read where the walk has come to carries it on.
  if (position_ == walked_ && !indexCut_) {
    if (n > 0 && p[kLengthWidth] == kNamePrefix) Walked(p + kLengthWidth, n, after);
    else walked_ = after;
  }
  // Moved after the bounds checks and the indexing, so when either throws the position still
  // stands at this value.
  position_ = after;
  return std::string_view(reinterpret_cast<const char*>(p + kLengthWidth), n);
}

std::string mTDocumentStorage::ReadString() {
  std::string_view bytes = UpToZero(ReadValue({93, 94}));
  try {
    return std::string(bytes);
  } catch (const std::bad_alloc&) {
    throw mEMemoryAllocate(storage_msg::kNoMemory, 91);
  }
}

// The position is past the value before its text is converted, so a text that is not a number
// throws with the reader already at the next value.
std::int32_t mTDocumentStorage::ReadInteger() { return storage_number::ToInteger(UpToZero(ReadValue({102, 103}))); }

std::uint16_t mTDocumentStorage::ReadWord() {
  // 65537 comes back as 1, and 4294967295 as 65535.
  return static_cast<std::uint16_t>(storage_number::ToInteger(UpToZero(ReadValue({112, 113}))));
}

// Where ReadWord would turn 70000 into 4464, this throws.
std::uint16_t mTDocumentStorage::ReadCount() { return storage_number::ToWord(UpToZero(ReadValue({112, 113}))); }

Money mTDocumentStorage::ReadMoney() {
  const std::string_view value = ReadValue({122, 123});
  if (Money m; storage_value::Amount(value, m)) return m;
  throw EConvertError(Quote(UpToZero(value)) + " не является суммой");
}

void mTDocumentStorage::WriteValue(std::string_view text, std::uint16_t readOnlyCode, std::uint16_t notOpenedCode,
                                   std::uint16_t tooLongCode, std::uint16_t pastEndCode, bool readOnlyFirst) {
  // The flag decides which error a storage both read-only and unopened gives: 150 from
  // WriteString, 82 from BeginStream.
  if (readOnlyFirst && readOnly_) throw mEWriteStorage(storage_msg::kReadOnlyWrite, readOnlyCode);
  if (!opened_) throw mEObjectAccess(storage_msg::kNotInitialised, notOpenedCode);
  if (readOnly_) throw mEWriteStorage(storage_msg::kReadOnlyWrite, readOnlyCode);
  if (text.size() > kMaxValueLength) throw mEWriteStorage(storage_msg::kValueTooLong, tooLongCode);
  if (position_ > size_ || size_ - position_ < kLengthWidth + text.size())
    throw mEWriteStorage(storage_msg::kPastEnd, pastEndCode);
  // All refusals are behind this point, so a failed write changes neither bytes nor position.
  // "abc" becomes "0003abc" and moves the position by 7.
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
  // Unsigned digits need no sign and never exceed ten, so buf always suffices: -1 becomes
  // 4294967295.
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
