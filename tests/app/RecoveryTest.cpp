// Work that survives a crash: the copy of unsaved work, what removes it, the
// offer at the next start, and programs killed for real in child processes.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include "storage/DeclFile.h"
#include "AppTestSupport.h"
#include "app/Recovery.h"
#include "qtsupport/Text1251.h"
#include "controls/FlashButton.h"
#include "storage/AtomicFile.h"

namespace apptest {
namespace {

// A folder that doesn't exist yet gives an empty list, so tests may poll it before the program
// creates it. Names beginning with a dot are not listed, and neither are the .info and lock files.
QStringList Copies(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.nrd")}, QDir::Files | QDir::System);
}

// A failed load returns text that no test expects, so it shows up as a plain mismatch in
// EXPECT_EQ. The surname stays in the bytes the storage uses, which is why tests compare it with
// Cp(...) and not with a QString.
std::string SurnameIn(const QString& path) {
  TDeclClass d;
  if (!LoadDeclaration(d, text1251::FileName(path)).Ok()) return "<unreadable>";
  return d.Person.Info.Surname;
}

// A copy as a killed program leaves it: the copy and its info, no lock held.
void LeaveCopy(const QString& folder, const char* id, const std::string& bytes, const std::string& file,
               std::optional<TDateTime> saved = TDateTime{TDate{2004, 6, 14}, 21, 7, 59},
               std::optional<TFileStamp> stamp = std::nullopt) {
  QDir().mkpath(folder);
  const std::string base = text1251::FileName(folder) + "/" + id;
  // The fields are OriginalFile, Saved, Pid and Stamp, in that order. An empty file name stands
  // for work that never had a file, which the offer words as "новая декларация".
  WriteFileAtomically(base + ".info", recovery::FormatInfo({file, saved, 4242, stamp}));
  WriteFileAtomically(base + ".nrd", bytes);
}

std::string ExampleBytes() {
  QFile f(ExamplePath());
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// Runs the window inside the test process, with its copies in a folder of the test's own. Start
// deliberately stops short of the offer, so a test can script answers or switch the language first
// and then call OfferRecovery itself. A test that starts the program several times drops Window
// between starts, since a live session's copy is never an orphan.
class Recovery : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    recovery_testing::SetDelay(0);
  }
  void TearDown() override {
    AppTest::TearDown();
    // The delay belongs to the whole process and not to one window, so the 0 from SetUp must not
    // stay in force for other tests.
    recovery_testing::SetDelay(-1);
  }
  // Only the name is formed here; nothing is created. The test that puts a symbolic link at this
  // path depends on that.
  QString State() const { return Path(QStringLiteral("state")); }

  TMainForm& Start(const QStringList& arguments = {}) {
    TMainForm& w = Make(arguments);
    w.show();
    w.StartRecovery(State());
    return w;
  }
  // Types into the taxpayer's surname and lets the copy be written.
  void Edit(TMainForm& w, const QString& surname) {
    // A failed ASSERT leaves only this helper, and the test that called it runs on.
    auto* box = Find<QLineEdit>(w.Page, "EdFam");
    ASSERT_NE(box, nullptr);
    // With everything selected, the first typed character replaces the old surname; otherwise the
    // new one would be added to it.
    box->selectAll();
    TypeText(box, surname);
    WaitForCopy();
  }
  // Waits for a copy to exist, not for its contents to change, so it suits the first edit after a
  // start: with a copy already there it returns at once. The window lives in this thread, so
  // events are processed while waiting; a plain sleep would keep the program from ever writing.
  void WaitForCopy() {
    QElapsedTimer t;
    t.start();
    while (Copies(State()).isEmpty() && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(Copies(State()).size(), 1);
  }
};

TEST_F(Recovery, TheCopyHoldsWhatASaveWouldWriteAndNeverTouchesTheFile) {
  const QString file = CopyOfExample();
  const QByteArray before = ReadAll(file);
  TMainForm& w = Start({file});
  EXPECT_TRUE(Copies(State()).isEmpty());  // nothing unsaved yet
  Edit(w, QStringLiteral("ПЕТРОВ"));
  EXPECT_EQ(SurnameIn(QDir(State()).filePath(Copies(State())[0])), Cp("ПЕТРОВ"));
  EXPECT_EQ(ReadAll(file), before);
  // The folder is the user's alone.
  struct stat st{};
  // The mask drops the file type bits that stat also reports, leaving only the permissions to
  // compare.
  ASSERT_EQ(::stat(text1251::FileName(State()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Whatever ends the unsaved work as the user wanted, the copy goes with it.
TEST_F(Recovery, SaveNewOpenWithNoAndExitRemoveTheCopy) {
  // Each Act queues its answers before the click, because the dialogs open and are answered while
  // the click is still running. Only the open case uses the other file.
  const struct {
    const char* Name;
    std::function<void(TMainForm&, TScript&, const QString& other)> Act;
  } cases[] = {
      {"save",
       [](TMainForm& w, TScript& s, const QString&) {
         s.Choose(w.ProposedSaveName());
         s.Press(QMessageBox::Yes);  // replace the file
         w.FBSav->click();
       }},
      {"new, no",
       [](TMainForm& w, TScript& s, const QString&) {
         s.Press(QMessageBox::No);
         w.FBCre->click();
       }},
      {"open, no",
       [](TMainForm& w, TScript& s, const QString& other) {
         s.Press(QMessageBox::No);
         s.Choose(other);
         w.FBOpe->click();
       }},
      {"exit, no",
       [](TMainForm& w, TScript& s, const QString&) {
         s.Press(QMessageBox::No);
         w.MExitClick();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScript script;
    TMainForm& w = Start({CopyOfExample()});
    Edit(w, QStringLiteral("ПЕТРОВ"));
    c.Act(w, script, CopyOfExample(QStringLiteral("other.nrd")));
    // Without this a step that never asked about the unsaved work would pass as well.
    EXPECT_TRUE(script.AllUsed());
    EXPECT_TRUE(Copies(State()).isEmpty());
    // The window has to go before the search for orphans. While its session lives, a copy left
    // behind would not count as an orphan, and the next check would prove nothing.
    Window.reset();
    // Nor does anything stay for the next start to offer.
    EXPECT_TRUE(recovery::FindOrphans(text1251::FileName(State())).empty());
    // Hidden is needed for half made locks, whose names begin with a dot. Copies, info files and
    // locks must all be gone.
    EXPECT_TRUE(QDir(State()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  }
}

// No to saving is not enough to give the work up: it ends only when another file really takes its
// place. Here the file dialog is cancelled after the No, so the edited work is still in the window
// and still needs its copy.
TEST_F(Recovery, OpenCancelledAfterNoKeepsTheCopyOfTheWorkStillThere) {
  TScript script;
  TMainForm& w = Start({CopyOfExample()});
  Edit(w, QStringLiteral("ПЕТРОВ"));
  script.Press(QMessageBox::No);
  script.CancelFile();
  w.FBOpe->click();
  // With a delay of 0, anything the click left queued runs now, so a late removal would be caught
  // by the count below.
  QApplication::processEvents();
  EXPECT_EQ(Copies(State()).size(), 1);
}

// The offer in either language, and what Yes brings back: the work unsaved,
// Save proposing the file it came from, or a new name when it had none.
TEST_F(Recovery, TheOfferInBothLanguagesAndWhatYesRestores) {
  const QString file = CopyOfExample();
  TDeclClass edited;
  ASSERT_TRUE(LoadDeclaration(edited, text1251::FileName(file)).Ok());
  // Only the copy gets the new surname; the file on disk keeps the old one. Finding ПЕТРОВ in the
  // box later therefore proves that the copy was loaded and not the file.
  edited.Person.Info.Surname = Cp("ПЕТРОВ");
  const std::string bytes = SaveDeclarationToBytes(edited);
  // LeaveCopy stamps the copies 21:07:59 and the offer says 21:07, so the seconds are cut off and
  // not rounded up to 21:08.
  const struct {
    bool English;
    QString File;
    QString Text;
    QStringList Buttons;
    QString Proposed;
  } cases[] = {
      {false, file,
       QStringLiteral("Найдена несохранённая декларация от 14.06.2004 21:07 (файл %1). Восстановить?").arg(file),
       {QStringLiteral("&Да"), QStringLiteral("&Нет"), QStringLiteral("Отмена")}, file},
      {true, file, QStringLiteral("An unsaved declaration of 14.06.2004 21:07 was found (file %1). Recover it?").arg(file),
       {QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")}, file},
      {false, QString(),
       QStringLiteral("Найдена несохранённая декларация от 14.06.2004 21:07 (новая декларация). Восстановить?"),
       {QStringLiteral("&Да"), QStringLiteral("&Нет"), QStringLiteral("Отмена")}, Path(QStringLiteral("documents/Декларация.nrd"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text.toStdString());
    LeaveCopy(State(), "gone-1", bytes, text1251::FileName(c.File));
    TScript script;
    script.Press(QMessageBox::Yes);
    TMainForm& w = Start();
    // The switch comes after the start and before the offer, so the question must use the language
    // in force when it is asked.
    if (c.English) w.FlashButton4->click();
    w.OfferRecovery();
    ASSERT_EQ(script.Of(TKind::Box).size(), 1u);
    EXPECT_EQ(script.Of(TKind::Box)[0].Text, c.Text);
    EXPECT_EQ(script.Of(TKind::Box)[0].ButtonTexts, c.Buttons);
    EXPECT_EQ(Find<QLineEdit>(w.Page, "EdFam")->text(), QStringLiteral("ПЕТРОВ"));
    EXPECT_TRUE(w.HasUnsavedChanges());
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_EQ(w.ProposedSaveName(), c.Proposed);
    // The work is this program's copy now; the old one is gone.
    const QStringList copies = Copies(State());
    // Checked without waiting: when OfferRecovery returns, the recovered work must already be on
    // disk under this program's own name. A crash straight after the offer then loses nothing.
    ASSERT_EQ(copies.size(), 1);
    EXPECT_NE(copies[0], QStringLiteral("gone-1.nrd"));
    Window.reset();
    // Each case expects exactly one box, so nothing of this one may be left to be offered in the
    // next.
    QDir(State()).removeRecursively();
  }
}

// The file as the killed program had it is what Save compares with: a change
// another program made meanwhile is still asked about.
TEST_F(Recovery, SaveAfterTheRecoveryStillSeesAnotherProgramsChange) {
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed meanwhile" : "as it was");
    const QString file = CopyOfExample();
    // Taken before the change below, so the info records the file as the killed program had it.
    // The stamp must travel with the copy: one taken at recovery would already include the other
    // program's change, and Save would have nothing to notice.
    const std::optional<TFileStamp> opened = StampOf(file);
    ASSERT_TRUE(opened);
    if (changed) {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::Append));
      f.write("x");
    }
    const QByteArray onDisk = ReadAll(file);
    LeaveCopy(State(), "gone", ExampleBytes(), text1251::FileName(file), TDateTime{TDate{2004, 6, 14}, 21, 7, 59},
              opened);
    TScript script;
    script.Press(QMessageBox::Yes);  // recover
    TMainForm& w = Start();
    w.OfferRecovery();
    script.Choose(file);
    script.Press(QMessageBox::Yes);  // replace the file chosen
    if (changed) script.Press(QMessageBox::No);  // not over another program's change
    w.FBSav->click();
    EXPECT_TRUE(script.AllUsed());
    const QStringList texts = script.BoxTexts();
    // Untouched file: the offer and the question about replacing make 2 boxes. Changed file: the
    // warning about another program comes as the third and last, and the No to it stops the save.
    EXPECT_EQ(texts.size(), changed ? 3 : 2);
    EXPECT_EQ(texts.last().contains(QStringLiteral("изменён другой программой")), changed);
    if (changed) {
      EXPECT_EQ(ReadAll(file), onDisk);
    }
    // The refused save leaves the work unsaved, while the completed one clears the mark, so both
    // cases match the flag.
    EXPECT_EQ(w.HasUnsavedChanges(), changed);
    Window.reset();
    QDir(State()).removeRecursively();
  }
}

// One start goes through all the copies: a No removes the copy asked about and leads on to the
// next, so two copies take two answers.
TEST_F(Recovery, NoRemovesTheCopyAndNewestComesFirst) {
  LeaveCopy(State(), "older", ExampleBytes(), "", TDateTime{TDate{2004, 6, 1}, 9, 0, 0});
  LeaveCopy(State(), "newer", ExampleBytes(), "", TDateTime{TDate{2004, 6, 2}, 9, 0, 0});
  TScript script;
  script.Press(QMessageBox::No);
  script.Press(QMessageBox::No);
  TMainForm& w = Start();
  w.OfferRecovery();
  const QStringList texts = script.BoxTexts();
  ASSERT_EQ(texts.size(), 2);
  EXPECT_TRUE(texts[0].contains(QStringLiteral("02.06.2004 09:00"))) << texts[0].toStdString();
  EXPECT_TRUE(texts[1].contains(QStringLiteral("01.06.2004 09:00"))) << texts[1].toStdString();
  EXPECT_FALSE(w.HasUnsavedChanges());
  // Only these two kinds are looked for, because the running window's own session may keep a lock
  // in the same folder.
  EXPECT_TRUE(QDir(State()).entryList({QStringLiteral("*.nrd"), QStringLiteral("*.info")}).isEmpty());
}

// Cancel (Escape, the close box) decides nothing: the copy stays and is
// offered again at the next start.
TEST_F(Recovery, CancelLeavesTheCopyForTheNextStart) {
  // The copy is laid down once, outside the loop. The second pass can find it only if Cancel in
  // the first left it in place.
  LeaveCopy(State(), "later", ExampleBytes(), "", TDateTime{TDate{2004, 6, 1}, 9, 0, 0});
  for (int start = 0; start < 2; ++start) {
    TScript script;
    script.Press(QMessageBox::Cancel);
    TMainForm& w = Start();
    w.OfferRecovery();
    ASSERT_EQ(script.BoxTexts().size(), 1u) << start;
    EXPECT_FALSE(w.HasUnsavedChanges());
    EXPECT_EQ(QDir(State()).entryList({QStringLiteral("later.nrd")}).size(), 1) << start;
    Window.reset();
  }
}

// A damaged copy is said to be damaged and put aside, never lost in silence.
TEST_F(Recovery, ADamagedCopyIsToldOfAndPutAside) {
  std::string bytes = ExampleBytes();
  // The length stays the same, so the damage can be noticed only by reading the contents.
  bytes[0] = 'X';
  LeaveCopy(State(), "broken", bytes, "");
  TScript script;
  TMainForm& w = Start();
  w.OfferRecovery();
  const QString aside = QDir(State()).filePath(QStringLiteral("damaged/broken.nrd"));
  // No answer is scripted, since this box only tells and has nothing to choose.
  ASSERT_EQ(script.BoxTexts().size(), 1);
  EXPECT_EQ(script.BoxTexts()[0], QStringLiteral("Найдена несохранённая декларация от 14.06.2004 21:07 (новая "
                                                 "декларация). Её копия повреждена и не может быть восстановлена. "
                                                 "Она отложена в файл %1.")
                                      .arg(aside));
  // The copy is moved aside byte for byte, so whatever can still be read in it is kept.
  EXPECT_EQ(ReadAll(aside).toStdString(), bytes);
  EXPECT_FALSE(w.HasUnsavedChanges());
  // Told once: the next start has nothing to offer.
  EXPECT_TRUE(recovery::FindOrphans(text1251::FileName(State())).empty());
}

// What else may stand in the folder is never read, followed or removed.
TEST_F(Recovery, LinksAndSpecialFilesInTheFolderAreLeftAlone) {
  QDir().mkpath(State());
  const std::string folder = text1251::FileName(State());
  const QString outside = CopyOfExample(QStringLiteral("outside.nrd"));
  // The link leads to a perfectly good declaration, so it can be turned down only for being a link
  // and not for its contents.
  ASSERT_EQ(::symlink(text1251::FileName(outside).c_str(), (folder + "/link.nrd").c_str()), 0);
  // Opening a pipe for reading waits until somebody writes to it. Code that opened this one before
  // checking its type would hang here and not merely fail.
  ASSERT_EQ(::mkfifo((folder + "/pipe.nrd").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((folder + "/pipe.info").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((folder + "/folder.nrd").c_str(), 0700), 0);
  // A copy whose info is a pipe is still a copy; the pipe is never opened to wait on.
  LeaveCopy(State(), "pipe-info", ExampleBytes(), "");
  ::unlink((folder + "/pipe-info.info").c_str());
  // Losing the info costs only the file name, the time and the stamp. The copy beside it is an
  // ordinary file and must still be found.
  ASSERT_EQ(::mkfifo((folder + "/pipe-info.info").c_str(), 0600), 0);
  const std::vector<recovery::TOrphan> orphans = recovery::FindOrphans(folder);
  ASSERT_EQ(orphans.size(), 1u);
  EXPECT_EQ(orphans[0].Id, "pipe-info");
  struct stat st{};
  // lstat looks at the entry itself; stat would follow the link and report on the file outside.
  for (const char* name : {"/link.nrd", "/pipe.nrd", "/pipe.info", "/folder.nrd"})
    EXPECT_EQ(::lstat((folder + name).c_str(), &st), 0) << name;
  EXPECT_EQ(ReadAll(outside), ReadAll(ExamplePath()));
}

TEST_F(Recovery, AFolderThatIsALinkOrAnotherUsersIsNotUsed) {
  const QString real = Path(QStringLiteral("elsewhere"));
  QDir().mkpath(real);
  // A mode other than the 0700 the program gives its own folder, so that a change made through the
  // link would show in the last checks.
  ASSERT_EQ(::chmod(text1251::FileName(real).c_str(), 0755), 0);
  LeaveCopy(real, "gone", ExampleBytes(), "");
  ASSERT_EQ(::symlink(text1251::FileName(real).c_str(), text1251::FileName(State()).c_str()), 0);
  EXPECT_TRUE(recovery::FindOrphans(text1251::FileName(State())).empty());
  // The session refuses by throwing, while the search above just finds nothing. StartRecovery
  // turns the refusal into a null Recovery(), and OfferRecovery must cope with that.
  EXPECT_THROW(recovery::TSession session(text1251::FileName(State())), std::system_error);
  // The program works on without copies and says nothing.
  TScript script;
  TMainForm& w = Start();
  EXPECT_EQ(w.Recovery(), nullptr);
  w.OfferRecovery();
  EXPECT_TRUE(script.Seen().empty());
  struct stat st{};
  ASSERT_EQ(::stat(text1251::FileName(real).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);  // not made the program's
  EXPECT_EQ(Copies(real).size(), 1);
}

// A program killed before its first copy leaves a lock, or one half made.
TEST_F(Recovery, LocksOfKilledProgramsWithoutACopyAreTidiedAway) {
  QDir().mkpath(State());
  const std::string folder = text1251::FileName(State());
  for (const char* name : {"/gone.lock", "/gone.info", "/.lock-old.tmp", "/.lock-young.tmp"})
    WriteFileAtomically(folder + name, "");
  // Access time is left as it is and the modification time is set back 3600 seconds, one hour. Age
  // is what tells the two unfinished locks apart: the young one may belong to a program that is
  // starting at this moment, so it has to stay.
  const struct timespec old[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder + "/.lock-old.tmp").c_str(), old, 0), 0);
  // The search also does the tidying, so the listing that follows must come after it.
  EXPECT_TRUE(recovery::FindOrphans(folder).empty());
  EXPECT_EQ(QDir(State()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral(".lock-young.tmp")});
}

// Two programs running at once: neither's copy is offered to the other.
TEST_F(Recovery, ALiveProgramsCopyIsNotAnOrphan) {
  // Both sessions and the search run in one process. What marks a copy as live must therefore hold
  // even when the asker is the very process that owns it.
  const std::string folder = text1251::FileName(State());
  recovery::TSession first(folder);
  first.Write(ExampleBytes(), {});
  recovery::TSession second(folder);
  EXPECT_TRUE(recovery::FindOrphans(folder).empty());
  EXPECT_TRUE(first.HasCopy());
}

TEST(RecoveryInfo, ReadsBackWhatItWroteAndSurvivesGarbage) {
  // The name holds a space and bytes that are not valid UTF-8, and must come back unchanged. The
  // second stamp number, 1 shifted left by 40, is 1099511627776, which doesn't fit in 32 bits.
  const recovery::TInfo info{std::string("/home/u/\xcd\xe0\xeb\xee\xe3 2003.nrd"),
                             TDateTime{TDate{2004, 3, 9}, 7, 5, 3}, 12345,
                             TFileStamp{2049, 1ull << 40, 705, 1700000000, 999999999}};
  const recovery::TInfo back = recovery::ParseInfo(recovery::FormatInfo(info));
  EXPECT_EQ(back.OriginalFile, info.OriginalFile);
  ASSERT_TRUE(back.Saved);
  EXPECT_EQ(back.Saved->Date.Day, 9);
  EXPECT_EQ(back.Saved->Minute, 5);
  EXPECT_EQ(back.Pid, 12345);
  EXPECT_EQ(back.Stamp, info.Stamp);
  // A bad value leaves its field at the default and never throws. A stamp takes exactly five
  // numbers, so four, six or five letters are refused; day 99 with hour 25 gives no time, and a
  // pid of -1 gives 0.
  for (const char* text : {"", "file 2f0\n", "file 2f00\nsaved 99.99.2004 25:00:00\n", "\n\n\xff", "pid -1\n",
                           "stamp 1 2 3 4\n", "stamp 1 2 3 4 5 6\n", "stamp a b c d e\n"}) {
    const recovery::TInfo bad = recovery::ParseInfo(text);
    EXPECT_EQ(bad.OriginalFile, std::string()) << text;
    EXPECT_FALSE(bad.Saved) << text;
    EXPECT_EQ(bad.Pid, 0) << text;
    EXPECT_FALSE(bad.Stamp) << text;
  }
}

// ---- the program killed for real ----------------------------------------------

// The program's start (tests/app/RecoveryChild.cpp) in a child process, with a
// home and a state folder of the test's.
class TChild {
public:
  // Children given the same root share the state folder, which is how one finds what another left.
  // The environment must be set before start, as later changes don't reach a running process. The
  // offscreen platform needs no display.
  TChild(const QString& root, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), root + QStringLiteral("/state"));
    QDir().mkpath(root + QStringLiteral("/home"));
    FProcess.setProcessEnvironment(env);
    // Standard output carries the lines that Until reads, so error output goes straight to the
    // test's own and can't mix with them.
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(QStringLiteral(TAVELIA_RECOVERY_CHILD), arguments);
    EXPECT_TRUE(FProcess.waitForStarted(30000));
  }
  ~TChild() {
    // A failed ASSERT may leave the test while the child still runs; it is ended here so that it
    // doesn't outlive the test.
    if (FProcess.state() != QProcess::NotRunning) Kill();
  }
  // Lines printed until "ready".
  QStringList UntilReady() { return Until(QStringLiteral("ready")); }
  // Sends a command and returns the next line beginning with prefix.
  QString Ask(const QString& command, const QString& prefix) {
    Send(command);
    // Lines before the match are thrown away and lines after it stay unread. "state" prints two
    // lines: asking for "state " takes the first and leaves "proposed ..." for the next call to
    // find.
    const QStringList lines = Until(prefix, true);
    return lines.isEmpty() ? QString() : lines.last().mid(prefix.size());
  }
  void Send(const QString& line) {
    FProcess.write((line + QLatin1Char('\n')).toUtf8());
    // No event loop runs in these tests, so the bytes are pushed out here.
    FProcess.waitForBytesWritten(10000);
  }
  // As kill -9 does it.
  void Kill() {
    FProcess.kill();
    // The killed program counts as live until the system has really ended it, so a next start must
    // not come before this returns.
    FProcess.waitForFinished(30000);
  }
  // Exit, answered as planned; true when the program ended by itself, well.
  bool Exit() {
    Send(QStringLiteral("exit"));
    // The exit code means something only after a normal exit, so the status is checked first.
    return FProcess.waitForFinished(30000) && FProcess.exitStatus() == QProcess::NormalExit &&
           FProcess.exitCode() == 0;
  }

private:
  QStringList Until(const QString& prefix, bool starts = false) {
    QStringList lines;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000) {
      // Lines already received are used up before waiting. waitForReadyRead reports only new data,
      // so waiting first could pass over a "ready" that is already in the buffer.
      while (FProcess.canReadLine()) {
        const QString line = QString::fromUtf8(FProcess.readLine()).chopped(1);
        lines << line;
        if (starts ? line.startsWith(prefix) : line == prefix) return lines;
      }
      // One silent second is not the end: the loop gives up early only when the child has also
      // stopped running, and otherwise goes on for up to 30 seconds.
      if (!FProcess.waitForReadyRead(1000) && FProcess.state() == QProcess::NotRunning) break;
    }
    ADD_FAILURE() << "no \"" << prefix.toStdString() << "\" from the program; it said: "
                  << lines.join(QLatin1Char('|')).toStdString();
    return lines;
  }
  QProcess FProcess;
};

class KilledProgram : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
  QString Root() const { return Dir.path(); }
  // Must agree with where the child puts its copies by default, given the XDG_STATE_HOME that
  // TChild sets.
  QString Folder() const { return Root() + QStringLiteral("/state/tavelia/recovery"); }
  QStringList Boxes(const QStringList& lines) const { return lines.filter(QRegularExpression(QStringLiteral("^box "))); }
  // Sleeping is enough here, unlike in WaitForCopy, because the child turns its own event loop.
  // The child's delay is 200 ms unless told otherwise, so 20 seconds leaves room for a slow
  // machine.
  bool WaitForCopies(int n) const {
    QElapsedTimer t;
    t.start();
    while (Copies(Folder()).size() != n && t.elapsed() < 20000) QThread::msleep(20);
    return Copies(Folder()).size() == n;
  }
  QTemporaryDir Dir;
};

TEST_F(KilledProgram, ItsWorkIsOfferedAtTheNextStartAndACleanExitLeavesNothing) {
  const QString file = Root() + QStringLiteral("/schmidt.nrd");
  ASSERT_TRUE(QFile::copy(ExamplePath(), file));
  // QFile::copy takes the permissions along. The file is made writable so that unchanged contents
  // mean the program left it alone, not that it was unable to write.
  QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QByteArray before = [&] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  {
    TChild first(Root(), {QStringLiteral("--"), file});
    EXPECT_TRUE(Boxes(first.UntilReady()).isEmpty());
    first.Send(QStringLiteral("type EdFam ПЕТРОВ"));
    // Killed any earlier, the program might leave no copy and the next start would have nothing to
    // offer.
    ASSERT_TRUE(WaitForCopies(1));
    first.Kill();
  }
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  const QString killed = Copies(Folder()).value(0);

  {
    // Yes to the offer, then No to saving at Exit: the work is given up.
    TChild second(Root(), {QStringLiteral("--answers"), QStringLiteral("yes,no")});
    const QStringList lines = second.UntilReady();
    const QStringList boxes = Boxes(lines);
    ASSERT_EQ(boxes.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
    // The time is the real one of the run, so only its shape is matched. The path is escaped
    // because its dots would otherwise match any character.
    const QRegularExpression offer(
        QStringLiteral("^box Найдена несохранённая декларация от \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d \\(файл %1\\)\\. "
                       "Восстановить\\?$")
            .arg(QRegularExpression::escape(file)));
    EXPECT_TRUE(offer.match(boxes[0]).hasMatch()) << boxes[0].toStdString();
    const QStringList buttons = lines.filter(QRegularExpression(QStringLiteral("^buttons ")));
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_TRUE(buttons[0].contains(QStringLiteral("Да")) && buttons[0].contains(QStringLiteral("Нет")))
        << buttons[0].toStdString();
    EXPECT_EQ(second.Ask(QStringLiteral("value EdFam"), QStringLiteral("value ")), QStringLiteral("ПЕТРОВ"));
    EXPECT_EQ(second.Ask(QStringLiteral("state"), QStringLiteral("state ")), QStringLiteral("1"));
    // The earlier "state" left its "proposed" line unread, and that line answers this call.
    EXPECT_EQ(second.Ask(QStringLiteral("state"), QStringLiteral("proposed ")), file);
    // Its own copy took the place of the killed program's.
    ASSERT_TRUE(WaitForCopies(1));
    EXPECT_NE(Copies(Folder()).value(0), killed);
    EXPECT_TRUE(second.Exit());
  }
  EXPECT_TRUE(QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());

  // Started with no answers planned, since neither the start nor the exit should ask anything.
  TChild third(Root(), {});
  EXPECT_TRUE(Boxes(third.UntilReady()).isEmpty());
  EXPECT_TRUE(third.Exit());
}

TEST_F(KilledProgram, ARunningProgramsCopyIsNotOfferedToAnother) {
  TChild first(Root(), {});
  first.UntilReady();
  first.Send(QStringLiteral("type EdFam ПЕТРОВ"));
  ASSERT_TRUE(WaitForCopies(1));
  {
    // Shares the root with the first, so it sees the same folder and must pass over a copy whose
    // program is alive.
    TChild second(Root(), {});
    EXPECT_TRUE(Boxes(second.UntilReady()).isEmpty());
    EXPECT_TRUE(second.Exit());
  }
  // The second one's exit left the first one's copy alone.
  EXPECT_EQ(Copies(Folder()).size(), 1);
  first.Kill();

  // Once killed, its copy is offered; No removes it.
  TChild third(Root(), {QStringLiteral("--answers"), QStringLiteral("no")});
  const QStringList boxes = Boxes(third.UntilReady());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].contains(QStringLiteral("(новая декларация). Восстановить?"))) << boxes[0].toStdString();
  // No waiting is needed: the child prints "ready" only after the offer is over, and by then No
  // has removed the copy.
  EXPECT_TRUE(Copies(Folder()).isEmpty());
  EXPECT_TRUE(third.Exit());
}

}  // namespace
}  // namespace apptest
