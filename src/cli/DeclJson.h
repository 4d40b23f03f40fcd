#pragma once
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/DeclClass.h"

// The declaration as JSON: keys are the field names, texts UTF-8, amounts
// strings in general format ("1000.05"), codes, choices and counts numbers.
namespace decljson {

// Input that does not describe a declaration; the message (UTF-8) names the key.
class EJsonInput : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The most JSON that build reads. The dump of the largest declaration a file
// can hold, with texts as long as the program's boxes take (65 535 incomes,
// each source name 60 Cyrillic letters and every amount at its longest; each
// text of the taxpayer at its full 9999 bytes), is about 27 MB: this leaves
// room for any way of writing it, and keeps build's memory within some
// hundreds of megabytes whatever it is given.
inline constexpr std::size_t kMaxJsonSize = std::size_t{128} << 20;
// Why a longer input is refused, naming the bound (UTF-8).
std::string TooLongMessage();

// Parses a whole JSON document (a UTF-8 byte order mark is skipped) as
// standard JSON, strictly (RapidJSON's reader, UTF-8 checked; a syntax error
// names its byte, counted after the mark), and fills a freshly created
// declaration. Missing keys stay empty or 0. A syntax error, objects and
// arrays nested deeper than 1024, a document that is no object, a key that an
// object holds twice, an unknown key, a value of the wrong type, a malformed
// amount, a number out of its field's range, a text that Windows-1251 cannot
// hold or that holds a zero character, and a text longer than kMaxJsonSize
// throw EJsonInput. On a throw the declaration holds what was read before.
// The text is read in place and changed.
void FromJsonText(std::string& text, TDeclClass& decl);

// The declaration in the indented form (keys in byte order, four blanks a
// level, "\u0098" for the byte 0x98 and the control characters escaped),
// handed to sink piece by piece as it is made: the whole document is never
// held in memory.
void WriteJsonText(const TDeclClass& decl, const std::function<void(std::string_view)>& sink);

// The same document on one line, without blanks, for a line of `--json`.
std::string CompactJsonText(const TDeclClass& decl);

}  // namespace decljson
