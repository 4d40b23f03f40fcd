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

// The user's documents folder (created when missing; the home folder when
// there is none): where a new declaration is proposed and where the export
// file goes when the declaration has no folder of its own to go beside.
QString DocumentsDir();

// True when the user may create files in the folder.
bool FolderWritable(const QString& dir);

}  // namespace program_files

namespace program_files_testing {
// Points DataDir() (and DocumentsDir()) at another folder; an empty text restores them.
void SetDataDir(const QString& dir);
void SetDocumentsDir(const QString& dir);
}  // namespace program_files_testing
