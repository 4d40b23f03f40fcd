#include "qtsupport/ProgramFiles.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString& DataOverride() {
  static QString dir;
  return dir;
}

QString& DocumentsOverride() {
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
  if (QFileInfo::exists(beside + QStringLiteral("/Sourse2.r5r"))) return beside;
  const QString installed = InstalledDataDir();
  if (QFileInfo(installed).isDir()) return installed;
  return beside;
}

QString DataFile(const QString& name) { return DataDir() + QLatin1Char('/') + name; }

QString DocumentsDir() {
  if (!DocumentsOverride().isEmpty()) return DocumentsOverride();
  QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (dir.isEmpty() || !QDir().mkpath(dir)) dir = QDir::homePath();
  return dir;
}

bool FolderWritable(const QString& dir) {
  // access() asks the kernel, which knows read-only mounts and root's rights.
  return ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
}

}  // namespace program_files

namespace program_files_testing {
void SetDataDir(const QString& dir) { DataOverride() = dir; }
void SetDocumentsDir(const QString& dir) { DocumentsOverride() = dir; }
}  // namespace program_files_testing
