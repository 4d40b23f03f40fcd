#pragma once
// How the bytes of one value are read and written, in one place: the
// storage's reads and writes and the save's writer of whole entries use these.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "model/Money.h"

namespace storage_value {

constexpr std::size_t kLengthWidth = 4;

static_assert(std::endian::native == std::endian::little, "length fields are read as little-endian words");

// The four digits of a length field, or -1 when they are not four digits.
inline int LengthDigits(const std::uint8_t* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  // Every byte 0x30..0x39: its high half is 3, and stays 3 with 6 added.
  if ((w & 0xF0F0F0F0u) != 0x30303030u || ((w + 0x06060606u) & 0xF0F0F0F0u) != 0x30303030u) return -1;
  // Most values are shorter than 100 bytes: two digits, the shortest way
  // (a walk waits on each length before it can read the next).
  if ((w & 0xFFFFu) == 0x3030u) return static_cast<int>(((w >> 16) & 0xFu) * 10 + (w >> 24) - '0');
  // The first byte is the first digit: pairs, then the pair of pairs.
  std::uint32_t d = w & 0x0F0F0F0Fu;
  d = (d * 10 + (d >> 8)) & 0x00FF00FFu;
  return static_cast<int>((d * 100 + (d >> 16)) & 0xFFFFu);
}

// Values are short: their bytes are looked at a word at a time, in place.
inline std::uint64_t Word8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

inline bool HasZeroByte(const char* p, std::size_t n) {
  if (n < 8) {
    for (std::size_t i = 0; i < n; ++i)
      if (p[i] == 0) return true;
    return false;
  }
  auto zeroIn = [](std::uint64_t w) { return ((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull) != 0; };
  for (std::size_t i = 0; i + 8 <= n; i += 8)
    if (zeroIn(Word8(p + i))) return true;
  return zeroIn(Word8(p + n - 8));
}

// The same n bytes at a and b.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n < 8 || n > 16) return std::memcmp(a, b, n) == 0;
  return ((Word8(a) ^ Word8(b)) | (Word8(a + n - 8) ^ Word8(b + n - 8))) == 0;
}

// A value's text ends early at a zero byte.
inline std::string_view UpToZero(std::string_view bytes) {
  if (!HasZeroByte(bytes.data(), bytes.size())) return bytes;
  const void* zero = std::memchr(bytes.data(), 0, bytes.size());
  return bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data()));
}

// Decimal digits only, at most limit (a long run of digits stops early, so
// it cannot overflow).
inline bool Digits(std::string_view text, std::uint64_t limit, std::uint64_t& out) {
  if (text.empty()) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    const auto d = static_cast<unsigned>(c - '0');
    if (d > 9) return false;
    v = v * 10 + d;
    if (v > limit) return false;
  }
  out = v;
  return true;
}

// -2147483648 … 4294967295, the upper half as written for negatives.
inline bool IntegerText(std::string_view text, std::int32_t& out) {
  const bool negative = !text.empty() && text.front() == '-';
  std::uint64_t v = 0;
  // The writer stores a negative number as its unsigned 32-bit form, so the
  // upper half of that range reads back as the negative it stands for.
  if (!Digits(negative ? text.substr(1) : text, negative ? 0x80000000ull : 0xFFFFFFFFull, v)) return false;
  std::uint32_t bits = static_cast<std::uint32_t>(v);
  if (negative) bits = 0u - bits;
  out = static_cast<std::int32_t>(bits);
  return true;
}

// Strictly 0 … 65535.
inline bool CountText(std::string_view text, std::uint16_t& out) {
  std::uint64_t v = 0;
  if (!Digits(text, 0xFFFF, v)) return false;
  out = static_cast<std::uint16_t>(v);
  return true;
}

// A value's bytes as each kind reads them; false when they are not such a
// number. The text is taken up to a zero byte first.
inline bool Integer(std::string_view value, std::int32_t& out) { return IntegerText(UpToZero(value), out); }
// Any integer Integer accepts, its low 16 bits.
inline bool Word(std::string_view value, std::uint16_t& out) {
  std::int32_t v;
  if (!Integer(value, v)) return false;
  out = static_cast<std::uint16_t>(v);
  return true;
}
inline bool Count(std::string_view value, std::uint16_t& out) { return CountText(UpToZero(value), out); }
// Amounts have no zero byte: one is looked for only when the whole value is not an amount.
inline bool Amount(std::string_view value, Money& out) {
  return Money::Parse(value, out) || Money::Parse(UpToZero(value), out);
}

// ---- writing ----

// Four digits, zero-filled: a length of at most 9999. Most values are
// shorter than 100 bytes: "00" and a pair from the table.
inline void PutLength(std::uint8_t* p, std::size_t n) {
  if (n < 100) {
    p[0] = p[1] = '0';
    std::memcpy(p + 2, Money::kDigitPairs + 2 * n, 2);
    return;
  }
  p[0] = static_cast<std::uint8_t>('0' + n / 1000);
  p[1] = static_cast<std::uint8_t>('0' + n / 100 % 10);
  p[2] = static_cast<std::uint8_t>('0' + n / 10 % 10);
  p[3] = static_cast<std::uint8_t>('0' + n % 10);
}

// One value each at p, as the storage's Write functions write it; they
// return the end of what they wrote. The caller makes sure of the room and
// that a text has at most 9999 bytes.
inline std::uint8_t* PutText(std::uint8_t* p, std::string_view text) {
  PutLength(p, text.size());
  if (!text.empty()) std::memcpy(p + kLengthWidth, text.data(), text.size());
  return p + kLengthWidth + text.size();
}
// The decimal of the value taken as unsigned 32-bit (at most 10 digits).
std::uint8_t* PutInteger(std::uint8_t* p, std::int32_t value);
inline std::uint8_t* PutAmount(std::uint8_t* p, Money value) {
  const std::size_t n = value.ToChars(reinterpret_cast<char*>(p + kLengthWidth));
  PutLength(p, n);
  return p + kLengthWidth + n;
}

}  // namespace storage_value
