/*
 * Fills a documents folder and a declaration's folder with files of chosen ages, runs the start-up
 * step on a command line naming that declaration, and checks the signal's handling and what is
 * left in both folders.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "qtsupport/ProgramFiles.h"
#include "app/PrepareForSaving.h"

namespace {

// Both the access and the modification time are set to now less ageSeconds, so 3600 makes a file
// an hour old.
void Touch(const QString& path, int ageSeconds) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  timeval times[2];
  gettimeofday(&times[0], nullptr);
  times[0].tv_sec -= ageSeconds;
  times[1] = times[0];
  ASSERT_EQ(utimes(QFile::encodeName(path).constData(), times), 0);
}

TEST(StartUp, IgnoresTheSizeLimitSignalAndClearsWhatKilledSavesLeft) {
  QTemporaryDir exportDir, declDir;
  program_files_testing::SetDocumentsDir(exportDir.path());
  const QDir e(exportDir.path()), d(declDir.path());
  Touch(d.filePath("ivanov.nrd"), 0);
  Touch(d.filePath(".tavelia-save-a1B2c3.tmp"), 3600);  // stale: removed
  Touch(d.filePath(".tavelia-save-x9y8z7.tmp"), 0);     // a save going on now: kept
  Touch(d.filePath("ivanov.nrd.a1B2c3"), 3600);          // not ours: kept
  Touch(e.filePath(".tavelia-save-qqqqqq.tmp"), 3600);   // stale in the documents folder: removed

  ::signal(SIGXFSZ, SIG_DFL);
  // The signal was just put back to its default, so SIG_IGN found afterwards comes from this call.
  start_up::PrepareForSaving({QStringLiteral("tavelia"), QStringLiteral("-p"), d.filePath("ivanov.nrd")});

  struct sigaction now{};
  ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  // Names starting with a dot are listed only with QDir::Hidden.
  EXPECT_EQ(d.entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{".tavelia-save-x9y8z7.tmp", "ivanov.nrd", "ivanov.nrd.a1B2c3"}));
  EXPECT_TRUE(e.entryList(QDir::Files | QDir::Hidden).isEmpty());
  program_files_testing::SetDocumentsDir(QString());
}

}  // namespace
