#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/Money.h"
#include "storage/ValueRules.h"

class mTFileLoader;

// The container in a loader's mapped memory: a 60-byte header, then values,
// each a four-digit decimal length and that many bytes. A stream is a text
// value holding its name, followed by its values. Nothing is ever read or
// written outside the mapping.
class mTDocumentStorage {
public:
  static constexpr std::size_t kHeaderSize = 60;
  static constexpr std::size_t kMaxValueLength = 9999;

  // The loader is used, never owned; it must outlive the storage.
  explicit mTDocumentStorage(mTFileLoader* loader);
  mTDocumentStorage(const mTDocumentStorage&) = delete;
  mTDocumentStorage& operator=(const mTDocumentStorage&) = delete;

  bool ReadOnly() const { return readOnly_; }
  std::uint64_t Position() const { return position_; }
  const std::string& StorageName() const { return storageName_; }
  bool Opened() const { return opened_; }
  bool Created() const { return created_; }

  void CreateStorage(const std::string& name);  // writes the header
  void OpenStorage();                           // verifies and reads the header
  void Reset();

  void BeginStream(std::string_view name);
  // Positions after the first value, walking from the header on, whose whole
  // text is the name. Text inside other values is never taken for a name.
  // The walk stops at a length field that cannot be read (not four digits,
  // or pointing past the end): streams before it are found, and a name not
  // found before it is a damaged container (mEBadStorage 213).
  // The walk goes only as far as a name asks, and values read in order
  // carry it on: a reader that opens the streams in the order they lie
  // finds each as the next value and walks the container once.
  void OpenStream(std::string_view name);

  // Entry k's stream read in file order, in one go, for the common case:
  // when the walk sits at it (its name as the writer gives it, "@Income" and
  // k, is the next value and was not met before) and the n values after it
  // can all be read and none of them begins with "@", their bytes go to
  // values and the place after them is returned; 0 otherwise. Nothing
  // changes: TakeIncomeStream then moves there, as OpenStream and n reads would.
  // A caller that finds 0, or cannot use the values, reads the stream value
  // by value instead, with every refusal of those reads.
  std::uint64_t PeekIncomeStream(std::uint16_t k, std::string_view* values, std::size_t n) const;
  void TakeIncomeStream(std::uint16_t k, std::uint64_t end);

  std::string ReadString();
  std::int32_t ReadInteger();  // accepts -2147483648 … 4294967295, the upper half as written for negatives
  // Any integer ReadInteger accepts; the low 16 bits are kept, as the
  // writer of a word would have meant.
  std::uint16_t ReadWord();
  // A count of entries: strictly 0 … 65535 (a larger number would read as a
  // wrong count); the word's error numbers.
  std::uint16_t ReadCount();
  Money ReadMoney();

  bool WriteString(std::string_view text);
  bool WriteInteger(std::int32_t value);  // as unsigned 32-bit decimal
  bool WriteWord(std::uint16_t value);
  bool WriteMoney(Money value);

  // For writers of many values at once: where the next values go, when the
  // storage is opened for writing and at least `bytes` are left before its
  // end; nullptr otherwise (the Write functions then say why). The caller
  // writes values there as storage_value::Put* does and hands the end of
  // what it wrote to Wrote, which moves Position there.
  std::uint8_t* Room(std::size_t bytes) {
    return opened_ && !readOnly_ && position_ <= size_ && size_ - position_ >= bytes ? base_ + position_ : nullptr;
  }
  void Wrote(const std::uint8_t* end) { position_ = static_cast<std::uint64_t>(end - base_); }

private:
  struct Codes {
    std::uint16_t notOpened, pastEnd;
  };
  std::string_view ReadValue(const Codes& codes);
  [[noreturn]] void RefuseRead(const Codes& codes) const;
  void WriteValue(std::string_view text, std::uint16_t readOnlyCode, std::uint16_t notOpenedCode,
                  std::uint16_t tooLongCode, std::uint16_t pastEndCode, bool readOnlyFirst);
  // One more value of the walk: false at its end or where it is cut.
  bool Walk();
  // Takes the value at walked_, which ends at after, into the walk.
  void Walked(const std::uint8_t* value, std::size_t n, std::uint64_t after);
  void ForgetIndex() noexcept;
  // Whether the walk met a stream of this name (k: its entry number, or -1),
  // and where the first such stream's values begin.
  bool Met(std::string_view name, long k, std::uint64_t& after) const;
  void Meet(std::string_view name, long k, std::uint64_t after);
  void GrowTable();

  mTFileLoader* loader_;
  std::uint8_t* base_ = nullptr;
  std::uint64_t size_ = 0;
  bool readOnly_ = false;
  std::uint64_t position_ = 0;
  std::string storageName_;
  bool opened_ = false;
  bool created_ = false;
  bool indexCut_ = false;  // the walk met a length field it could not read
  std::uint64_t walked_ = kHeaderSize;  // how far the walk has come
  // The first stream of each "@" name up to walked_. An entry's name as the
  // writer gives it ("@Income" and its number) has its place in incomes_ by
  // the number (kNotMet where none was met); every other name is in streams_, found
  // through an open-addressing table of positions in it (a power of two in
  // size, empty slots kEmpty).
  struct Stream {
    std::string_view name;  // inside the container
    std::uint64_t after;    // offset of its first value
  };
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  static constexpr std::uint64_t kNotMet = ~std::uint64_t{0};
  std::vector<std::uint64_t> incomes_;
  std::vector<Stream> streams_;
  std::vector<std::uint32_t> table_;
};

// Inline: the loader's loop over the entries runs it beside its parsing.
inline std::uint64_t mTDocumentStorage::PeekIncomeStream(std::uint16_t k, std::string_view* values, std::size_t n) const {
  constexpr std::size_t kWidth = storage_value::kLengthWidth;
  if (!opened_ || position_ != walked_ || indexCut_) return 0;
  if (k < incomes_.size() && incomes_[k] != kNotMet) return 0;
  // The name as IncomeNumber reads it back: at least three digits.
  char name[12];
  std::memcpy(name, "@Income", 7);
  const std::size_t digits = k >= 10000 ? 5 : k >= 1000 ? 4 : 3;
  std::uint32_t rest = k;
  for (std::size_t i = 7 + digits; i > 7; --i, rest /= 10) name[i - 1] = static_cast<char>('0' + rest % 10);
  const std::size_t nameSize = 7 + digits;
  std::uint64_t pos = walked_;
  if (size_ - pos < kWidth + nameSize) return 0;
  const std::uint8_t* p = base_ + pos;
  if (storage_value::LengthDigits(p) != static_cast<int>(nameSize) ||
      !storage_value::SameBytes(reinterpret_cast<const char*>(p + kWidth), name, nameSize))
    return 0;
  pos += kWidth + nameSize;
  for (std::size_t i = 0; i < n; ++i) {
    if (size_ - pos < kWidth) return 0;
    p = base_ + pos;
    const int length = storage_value::LengthDigits(p);
    if (length < 0 || size_ - pos - kWidth < static_cast<std::uint64_t>(length)) return 0;
    // A value that may be a name would be remembered by the walk.
    if (length > 0 && p[kWidth] == '@') return 0;
    const auto bytes = static_cast<std::size_t>(length);
    values[i] = std::string_view(reinterpret_cast<const char*>(p + kWidth), bytes);
    pos += kWidth + bytes;
  }
  return pos;
}

// Decimal number texts of the container; EConvertError when the text is not
// such a number or does not fit.
namespace storage_number {
std::int32_t ToInteger(std::string_view text);
std::uint16_t ToWord(std::string_view text);
}  // namespace storage_number
