#include "common/Text1251.h"

#include <array>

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

std::string FileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString FromFileName(std::string_view name) {
  return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

}  // namespace text1251
