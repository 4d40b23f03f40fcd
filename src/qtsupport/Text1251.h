#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <QString>
#include <QStringList>

// The declaration keeps Windows-1251 bytes; Qt shows UTF-16. Every crossing
// between the two, and between QString and file names, goes through here.
namespace text1251 {

// Empty when some character has no Windows-1251 byte.
std::optional<std::string> To1251(const QString& text);
// The one undefined byte (0x98) is U+0098, which To1251 takes back.
QString From1251(std::string_view cp1251);

// File names are bytes: the system takes whatever a name holds, and a name
// need not be UTF-8 (one typed in Windows-1251, say). FromFileName keeps
// every byte: valid UTF-8 becomes its characters, and each byte of anything
// else a lone surrogate U+DC80 … U+DCFF of its own, which FileName turns
// back into the byte. So FileName(FromFileName(b)) == b for any bytes, and
// for any other text FileName gives its UTF-8, as Qt names files.
std::string FileName(const QString& path);
QString FromFileName(std::string_view name);
// The arguments of main, every byte kept (QCoreApplication::arguments()
// would turn a byte that is not UTF-8 into U+FFFD).
QStringList Arguments(int argc, const char* const* argv);

// A path Qt has shown: its file dialogs list a folder through
// QFile::decodeName, which turns bytes that are not UTF-8 into U+FFFD, so
// that such a name chosen there names no file. Each part of the path that
// holds U+FFFD and is no entry of its folder as it stands becomes the one
// entry there that Qt shows so, with its bytes kept. Other paths come back
// as they are.
QString FromShownPath(const QString& path);

// A text that may hold such bytes, to be shown: each byte as \xC8.
QString Readable(const QString& text);
// A file name to be shown, the same way.
QString ShownFileName(std::string_view name);

}  // namespace text1251
