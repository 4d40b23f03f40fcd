#include "storage/SequentialReader.h"

#include <cstring>

#include "model/Codepage.h"
#include "model/ConvertError.h"
#include "storage/DocumentStorage.h"
#include "storage/FileLoader.h"
#include "storage/ValueRules.h"

namespace {

// Small enough to stay in the processor's cache while it is read, and far
// larger than the longest value (4 + 9999 bytes).
constexpr std::size_t kBuffer = 256 * 1024;
static_assert(kBuffer > storage_value::kLengthWidth + mTDocumentStorage::kMaxValueLength);

}  // namespace

mTSequentialReader::mTSequentialReader(const mTFileLoader& loader)
    : loader_(loader), buffer_(new std::uint8_t[kBuffer]) {
  next_ = end_ = buffer_.get();
}

mTSequentialReader::~mTSequentialReader() = default;

bool mTSequentialReader::Fill(std::size_t need) {
  std::uint8_t* buffer = buffer_.get();
  auto kept = static_cast<std::size_t>(end_ - next_);
  if (next_ != buffer) std::memmove(buffer, next_, kept);
  next_ = buffer;
  while (kept < need) {
    const std::ptrdiff_t got = loader_.ReadAt(offset_, buffer + kept, kBuffer - kept);
    // The end of the file, or of what there is to read of it now.
    if (got <= 0) {
      end_ = buffer + kept;
      return false;
    }
    kept += static_cast<std::size_t>(got);
    offset_ += static_cast<std::uint64_t>(got);
  }
  end_ = buffer + kept;
  return true;
}

bool mTSequentialReader::Header(std::string& storageName) {
  constexpr std::size_t kHeader = mTDocumentStorage::kHeaderSize;
  if (offset_ != 0 || !Fill(kHeader)) return false;
  const char* p = reinterpret_cast<const char*>(next_);
  if (std::memcmp(p, "NDFL", 4) != 0) return false;
  try {
    storage_number::ToInteger(std::string_view(p + 24, 2));
    storage_number::ToInteger(std::string_view(p + 26, 2));
  } catch (const EConvertError&) {
    return false;
  }
  storageName = codepage::Trim(std::string_view(p + 4, 20));
  next_ += kHeader;
  return true;
}
