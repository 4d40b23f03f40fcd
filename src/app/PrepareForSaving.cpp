/*
 * Collects the documents folder and the folder of each argument that names an existing file, then
 * sweeps every distinct one for stale temporaries.
 */
#include "app/PrepareForSaving.h"

#include <QDir>
#include <QFileInfo>

#include "qtsupport/ProgramFiles.h"
#include "qtsupport/Text1251.h"
#include "storage/AtomicFile.h"
#include "system/ProcessSignals.h"

namespace start_up {

void PrepareForSaving(const QStringList& arguments) {
  process_signals::IgnoreFileSizeLimitSignal();
  QStringList folders{program_files::DocumentsDir()};
  // Starts at 1: element 0 is the program itself.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QFileInfo file(arguments[i]);
    if (!arguments[i].startsWith('-') && file.isFile()) folders << file.absolutePath();
  }
  // Arguments /a/x.nrd and /a/y.nrd both add /a, which is swept once.
  folders.removeDuplicates();
  for (const QString& folder : folders) RemoveStaleTemporaries(text1251::FileName(folder));
}

}  // namespace start_up
