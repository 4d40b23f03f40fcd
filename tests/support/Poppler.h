#pragma once
// Poppler's tools read a written or printed PDF back: its page count, size,
// title and text.
#include <cstring>

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace poppler {

// The tool's standard output, or "(tool failed)".
inline QString Run(const QString& tool, const QStringList& args) {
  QProcess p;
  p.start(tool, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return QStringLiteral("(%1 failed)").arg(tool);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// One line of pdfinfo, e.g. Info(pdf, "Pages") gives "2".
inline QString Info(const QString& pdf, const char* key) {
  for (const QString& line : Run(QStringLiteral("pdfinfo"), {pdf}).split('\n'))
    if (line.startsWith(QLatin1String(key) + ':'))
      return line.mid(static_cast<qsizetype>(std::strlen(key)) + 1).trimmed();
  return QString();
}

// The text of one page (1 and up); raw: in the order it was painted.
inline QString PageText(const QString& pdf, int page, bool raw = false) {
  const QString n = QString::number(page);
  QStringList args{QStringLiteral("-f"), n, QStringLiteral("-l"), n, pdf, QStringLiteral("-")};
  if (raw) args.prepend(QStringLiteral("-raw"));
  return Run(QStringLiteral("pdftotext"), args);
}

// The text as painted without any blank, so that a field, whose characters
// stand in slots apart, reads as one word: "Источник 5" is "Источник5".
inline QString PageLetters(const QString& pdf, int page) {
  QString text = PageText(pdf, page, true);
  text.remove(QRegularExpression(QStringLiteral("\\s")));
  return text;
}

}  // namespace poppler
