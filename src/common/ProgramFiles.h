#pragma once
#include <QString>

// The one place that knows where the program's own files are.
namespace program_files {

// Folder of the running executable, without a trailing separator.
QString ProgramDir();

// Folder of the files the program reads (the reference lists, the help file,
// the examples): beside the executable in the build tree, the installed share
// folder when the program is installed.
QString DataDir();
// A file of DataDir().
QString DataFile(const QString& name);

// Where the export file goes: the program's folder when it can be written
// (the build tree, a copied program), else the user's data folder for the
// program, created when missing.
QString ExportDir();

}  // namespace program_files

namespace program_files_testing {
// Points DataDir() (and ExportDir()) at another folder; an empty text restores them.
void SetDataDir(const QString& dir);
void SetExportDir(const QString& dir);
}  // namespace program_files_testing
