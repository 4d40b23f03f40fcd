#include "qtsupport/Text1251.h"

#include <dirent.h>

#include <array>
#include <vector>

#include <QFile>

#include "model/Codepage.h"

namespace text1251 {

std::optional<std::string> To1251(const QString& text) {
  // Windows-1251 holds nothing outside the basic plane; a lone half of a pair
  // would otherwise reach the conversion as "?".
  for (QChar c : text)
    if (c.isSurrogate()) return std::nullopt;
  const QByteArray utf8 = text.toUtf8();
  return codepage::Utf8ToCp1251(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString From1251(std::string_view cp1251) {
  // Every Windows-1251 byte is one UTF-16 unit: one table, made once from the code-page module's.
  static const std::array<char16_t, 256> kUnits = [] {
    std::array<char16_t, 256> units{};
    for (int b = 0; b < 256; ++b) {
      const std::string_view utf8 = codepage::Utf8Of(static_cast<unsigned char>(b));
      const QString one = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
      units[b] = one.size() == 1 ? one[0].unicode() : u'?';
    }
    return units;
  }();
  QString out(static_cast<qsizetype>(cp1251.size()), Qt::Uninitialized);
  char16_t* to = reinterpret_cast<char16_t*>(out.data());
  for (unsigned char c : cp1251) *to++ = kUnits[c];
  return out;
}

namespace {

constexpr char16_t kEscapeFirst = 0xDC80;  // the byte 0x80; 0xFF is 0xDCFF
bool IsEscape(char16_t u) { return u >= kEscapeFirst && u <= 0xDCFF; }


}  // namespace

std::string FileName(const QString& path) {
  std::string out;
  out.reserve(static_cast<std::size_t>(path.size()));
  qsizetype from = 0;  // the start of the run of text since the last escape
  auto flush = [&](qsizetype to) {
    if (to > from) out += QStringView(path).mid(from, to - from).toUtf8().toStdString();
  };
  for (qsizetype i = 0; i < path.size(); ++i) {
    const char16_t u = path[i].unicode();
    // A low surrogate after a high one is half of a character, not a byte.
    if (!IsEscape(u) || (i > 0 && path[i - 1].isHighSurrogate())) continue;
    flush(i);
    out += static_cast<char>(u - kEscapeFirst + 0x80);
    from = i + 1;
  }
  flush(path.size());
  return out;
}

QString FromFileName(std::string_view name) {
  QString out;
  out.reserve(static_cast<qsizetype>(name.size()));
  std::size_t from = 0;  // the start of the valid run since the last bad byte
  auto flush = [&](std::size_t to) {
    if (to > from) out += QString::fromUtf8(name.data() + from, static_cast<qsizetype>(to - from));
  };
  for (std::size_t i = 0; i < name.size();) {
    if (const std::size_t n = codepage::Utf8Length(name.substr(i))) {
      i += n;
      continue;
    }
    flush(i);
    out += QChar(static_cast<char16_t>(kEscapeFirst + static_cast<unsigned char>(name[i]) - 0x80));
    from = ++i;
  }
  flush(name.size());
  return out;
}

QStringList Arguments(int argc, const char* const* argv) {
  QStringList out;
  for (int i = 0; i < argc; ++i) out << FromFileName(argv[i]);
  return out;
}

QString FromShownPath(const QString& path) {
  if (!path.contains(QChar(0xFFFD))) return path;
  std::string bytes;
  const QStringList parts = path.split(QLatin1Char('/'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0) bytes += '/';
    std::string part = FileName(parts[i]);
    if (parts[i].contains(QChar(0xFFFD))) {
      // The entries of the folder so far that Qt shows as this part.
      std::vector<std::string> shownSo;
      bool asItStands = false;
      if (DIR* dir = ::opendir(bytes.empty() ? "." : bytes.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
          const std::string_view name = e->d_name;
          asItStands = asItStands || name == part;
          if (QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size()))) == parts[i])
            shownSo.emplace_back(name);
        }
        ::closedir(dir);
      }
      if (!asItStands && shownSo.size() == 1) part = shownSo.front();
    }
    bytes += part;
  }
  return FromFileName(bytes);
}

QString Readable(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if (!IsEscape(u) || (i > 0 && text[i - 1].isHighSurrogate())) {
      out += text[i];
      continue;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    const unsigned byte = u - kEscapeFirst + 0x80;
    out += QLatin1String("\\x");
    out += QLatin1Char(kHex[byte >> 4]);
    out += QLatin1Char(kHex[byte & 15]);
  }
  return out;
}

QString ShownFileName(std::string_view name) { return Readable(FromFileName(name)); }

}  // namespace text1251
