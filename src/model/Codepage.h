#pragma once
#include <optional>
#include <string>
#include <string_view>

// Every conversion between the code pages the program meets lives here.
// Declaration texts are Windows-1251 bytes; program texts are UTF-8; the
// export file is code page 866.
namespace codepage {

// Windows-1251 to UTF-8. The one byte that 1251 leaves undefined (0x98) is
// U+0098, and Utf8ToCp1251 takes it back, so every byte round-trips.
std::string Cp1251ToUtf8(std::string_view cp1251);
// The UTF-8 of one 1251 byte at or above 0x80, as Cp1251ToUtf8 gives it.
std::string_view Utf8Of(unsigned char cp1251);

// UTF-8 to Windows-1251; empty when some character has no 1251 byte
// (or the text is not valid UTF-8).
std::optional<std::string> Utf8ToCp1251(std::string_view utf8);

// Whether one Unicode code point has a Windows-1251 byte.
bool IsCp1251Representable(char32_t codePoint);

// Windows-1251 to code page 866, byte for byte. A character that 866 lacks
// becomes its nearest plain character (« » „ “ ” to ", – — to -, … to .),
// and "?" only where there is none.
std::string Cp1251ToCp866(std::string_view cp1251);
// The same, in place.
void Cp1251ToCp866InPlace(std::string& text);

// Upper case of a 1251 text: Latin and Cyrillic letters, "ё" to "Ё" included.
std::string UpperCase1251(std::string_view cp1251);

// Removes leading and trailing blanks and control characters (bytes up to 32).
std::string Trim(std::string_view text);

// The length of the valid UTF-8 character at the start of bytes (no overlong
// form, no surrogate, nothing past U+10FFFF), or 0: file names are bytes,
// and what is not UTF-8 in them is shown byte by byte.
std::size_t Utf8Length(std::string_view bytes);

}  // namespace codepage
