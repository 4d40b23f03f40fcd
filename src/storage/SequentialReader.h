#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/Money.h"
#include "storage/ValueRules.h"

class mTFileLoader;

// Reads a container's values one after the other from the header on, in
// pieces from an unread loader (see mTFileLoader::TUnread), never holding the
// whole file. It is for files laid out as the caller expects them: every call
// says whether the next value is what the caller asked for, and false means
// "not such a file", never an error. A caller that gets false reads the file
// the general way instead (mTDocumentStorage), which finds streams by name
// and raises the errors.
//
// What it takes, the general way would take the same: the values are the
// same chain of length fields walked from the header, read by the same rules
// (storage/ValueRules.h); and no value other than a stream name asked for
// may begin with "@", so that a stream found here is the first value of its
// name in the file, the one a search by name finds.
class mTSequentialReader {
public:
  explicit mTSequentialReader(const mTFileLoader& loader);
  ~mTSequentialReader();
  mTSequentialReader(const mTSequentialReader&) = delete;
  mTSequentialReader& operator=(const mTSequentialReader&) = delete;

  // The 60-byte header as mTDocumentStorage::OpenStorage reads it: the
  // signature, the trimmed storage name and two version fields that are numbers.
  bool Header(std::string& storageName);
  // The next value is exactly this name.
  bool Stream(std::string_view name) {
    std::string_view value;
    return Next(value) && value.size() == name.size() && storage_value::SameBytes(value.data(), name.data(), name.size());
  }
  // The next value as ReadString, ReadInteger, ReadWord, ReadCount and ReadMoney take it.
  bool Text(std::string& out) {
    std::string_view value;
    if (!Data(value)) return false;
    out.assign(storage_value::UpToZero(value));
    return true;
  }
  bool Integer(std::int32_t& out) {
    std::string_view value;
    return Data(value) && storage_value::Integer(value, out);
  }
  bool Word(std::uint16_t& out) {
    std::string_view value;
    return Data(value) && storage_value::Word(value, out);
  }
  bool Count(std::uint16_t& out) {
    std::string_view value;
    return Data(value) && storage_value::Count(value, out);
  }
  bool Amount(Money& out) {
    std::string_view value;
    return Data(value) && storage_value::Amount(value, out);
  }

private:
  // The next value's bytes; false at damage, at the end, or on a failed read.
  bool Next(std::string_view& value) {
    using storage_value::kLengthWidth;
    if (static_cast<std::size_t>(end_ - next_) < kLengthWidth && !Fill(kLengthWidth)) return false;
    const int n = storage_value::LengthDigits(next_);
    if (n < 0) return false;
    const std::size_t whole = kLengthWidth + static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(end_ - next_) < whole && !Fill(whole)) return false;
    value = std::string_view(reinterpret_cast<const char*>(next_) + kLengthWidth, static_cast<std::size_t>(n));
    next_ += whole;
    return true;
  }
  // The next value, which must not begin as a stream name does: it could be
  // the first of a name searched for later, and such a file goes the general way.
  bool Data(std::string_view& value) { return Next(value) && (value.empty() || value.front() != '@'); }
  // Keeps the unread bytes and reads on until at least need of them are in hand.
  bool Fill(std::size_t need);

  const mTFileLoader& loader_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  const std::uint8_t* next_ = nullptr;  // first unread byte in the buffer
  const std::uint8_t* end_ = nullptr;   // end of the bytes in hand
  std::uint64_t offset_ = 0;            // offset in the file of end_
};
