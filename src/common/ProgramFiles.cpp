/*
 * Finds the folders the program reads from and exports to. DataDir and ExportDir return a
 * non-empty override first and otherwise start from ProgramDir, which needs the application object
 * to exist.
 */
#include "common/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString& DataOverride() {
  static QString dir;
  return dir;
}

QString& ExportOverride() {
  static QString dir;
  return dir;
}

// The installed share folder, found from the program's own folder.
QString InstalledDataDir() {
  return QDir::cleanPath(program_files::ProgramDir() + QStringLiteral("/" TAVELIA_DATA_FROM_BIN));
}

}  // namespace

namespace program_files {

QString ProgramDir() { return QCoreApplication::applicationDirPath(); }

QString DataDir() {
  if (!DataOverride().isEmpty()) return DataOverride();
  // The build puts the data beside the executables; an install does not.
  const QString beside = ProgramDir();
  // This one file stands for the whole set: finding it beside the program decides for that folder.
  if (QFileInfo::exists(beside + QStringLiteral("/Sourse2.r5r"))) return beside;
  const QString installed = InstalledDataDir();
  if (QFileInfo(installed).isDir()) return installed;
  // With neither found, callers still get a path, though its files may be missing.
  return beside;
}

QString DataFile(const QString& name) { return DataDir() + QLatin1Char('/') + name; }

QString ExportDir() {
  if (!ExportOverride().isEmpty()) return ExportOverride();
  const QFileInfo program(ProgramDir());
  if (program.isDir() && program.isWritable()) return program.absoluteFilePath();
  // A program folder that cannot be written leads here; the home folder serves when Qt names no
  // data folder.
  QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (dir.isEmpty()) dir = QDir::homePath();
  QDir().mkpath(dir);
  return dir;
}

}  // namespace program_files

namespace program_files_testing {
void SetDataDir(const QString& dir) { DataOverride() = dir; }
void SetExportDir(const QString& dir) { ExportOverride() = dir; }
}  // namespace program_files_testing
