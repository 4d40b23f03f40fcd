#include "common/Text1251.h"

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

QString From1251(std::string_view cp1251) { return QString::fromStdString(codepage::Cp1251ToUtf8(cp1251)); }

std::string FileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString FromFileName(std::string_view name) {
  return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

}  // namespace text1251
