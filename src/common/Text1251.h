#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <QString>

// The declaration keeps Windows-1251 bytes; Qt shows UTF-16. Every crossing
// between the two, and between QString and file names, goes through here.
namespace text1251 {

// Empty when some character has no Windows-1251 byte.
std::optional<std::string> To1251(const QString& text);
// The one undefined byte (0x98) is U+0098, which To1251 takes back.
QString From1251(std::string_view cp1251);

// A path as the operating system takes it, and back.
std::string FileName(const QString& path);
QString FromFileName(std::string_view name);

}  // namespace text1251
