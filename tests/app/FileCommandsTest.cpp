// New, Open, Save, Exit and closing; the question before unsaved work is lost.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <filesystem>

#include "AppTestSupport.h"
#include "qtsupport/Text1251.h"
#include "controls/FlashButton.h"
#include "pages/AdrsFrame.h"
#include "pages/DoxodFrame.h"
#include "pages/PrsnInfFrame.h"
#include "storage/DeclFile.h"
#include "storage/InPlaceJournal.h"
#include "storage/LoadDeclaration.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace apptest {
namespace {

// Compared character for character by the UnsavedQuestion cases, which stay in Russian; the
// English wording is checked in EachMessageSpeaksOneLanguage.
const QString kQuestion = QStringLiteral("Сохранить изменения в декларации?");

// Fixture for the tests here. A test queues its dialog answers in a TScript, clicks a button of
// the main window, then checks the dialogs seen, the window and the files on disk.
class FileCommands : public AppTest {
protected:
  // Loads a declaration file the way the program does, for checking what a save wrote.
  static std::string SurnameIn(const QString& path) {
    // A failed load gives "<unreadable>" rather than an empty string, so a missing or damaged file
    // cannot pass for a declaration with no surname.
    TDeclClass d;
    if (!LoadDeclaration(d, path.toStdString()).Ok()) return "<unreadable>";
    return d.Person.Info.Surname;
  }
};

TEST_F(FileCommands, OpenOfADamagedFileSaysSoAndLeavesAnEmptyDeclaration) {
  const QString bad = Path("damaged.nrd");
  // Kept in memory for the last check as well: the file on disk must still equal these bytes after
  // the refused open.
  QByteArray bytes = ReadAll(ExamplePath());
  bytes[0] = 'X';  // the signature
  {
    // The inner block destroys the QFile, which flushes and closes it before the program reads the
    // path.
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Made before the window, so that boxes shown while the window is being built from its arguments
  // are recorded too.
  TScript script;
  TMainForm& w = Make({CopyOfExample()});
  // The page goes with the declaration it showed; a new one shows the empty one.
  QPointer<TFrBase> before = w.Page;
  // Answers are queued before the click: the command runs its dialogs inside click(), and the
  // checks follow straight after.
  script.Choose(bad);
  w.FBOpe->click();
  EXPECT_EQ(script.BoxTexts(),
            QStringList{QStringLiteral("Неправильный формат файла декларации, возможно он поврежден.")});
  EXPECT_EQ(w.Decl->Person.Info.Surname, std::string());
  EXPECT_NE(dynamic_cast<TFrPrsnInf*>(w.Page), nullptr);
  // QPointer turns null when its object is destroyed, so this proves the old page was deleted; a
  // raw pointer could not tell.
  EXPECT_TRUE(before.isNull());
  ASSERT_NE(Find<QLineEdit>(w.Page, "EdFam"), nullptr);
  EXPECT_EQ(Find<QLineEdit>(w.Page, "EdFam")->text(), QString());
  // After a failed load DocFileName holds the path that was tried, while the title names neither
  // that file nor the one open before.
  EXPECT_EQ(w.DocFileName, bad);
  EXPECT_FALSE(w.windowTitle().contains("damaged.nrd"));
  EXPECT_FALSE(w.windowTitle().contains("schmidt.nrd"));
  EXPECT_EQ(ReadAll(bad), bytes);
  // The open dialog offers declarations.
  ASSERT_FALSE(script.Of(TKind::File).empty());
  // Save tells a save dialog from an open one in the recorded dialogs.
  EXPECT_FALSE(script.Of(TKind::File)[0].Save);
}

TEST_F(FileCommands, OpenOfAMissingFileNamesItAndCreatesNothing) {
  TScript script;
  TMainForm& w = Make();
  const QString missing = Path("gone.nrd");
  script.Choose(missing);
  w.FBOpe->click();
  // The whole box list is compared, so a second message would fail the test as well as a wrong
  // text.
  EXPECT_EQ(script.BoxTexts(), QStringList{QStringLiteral("Файл декларации не найден: ") + missing});
  EXPECT_FALSE(QFileInfo::exists(missing));
  EXPECT_NE(dynamic_cast<TFrPrsnInf*>(w.Page), nullptr);
}

// A file name is its bytes, UTF-8 or not. A name in Windows-1251, given on the
// command line or chosen in the file dialog (which shows such bytes as
// U+FFFD), is opened and saved as itself, and named in messages with those
// bytes as \xC8.
TEST_F(FileCommands, ANameThatIsNotUtf8IsTheFilesOwn) {
  const std::string folder = QFile::encodeName(Dir.path()).toStdString() + '/';
  // Written as raw bytes because a QString cannot carry them unchanged. The folder is kept as
  // bytes too, so the full path is never passed through a decoder.
  const std::string name = "\xC8\xE2\xE0\xED\xEE\xE2.nrd";
  const std::string file = folder + name;
  // The doubled backslashes make this the visible text \xC8 and so on, the form in which titles
  // and messages show such bytes.
  const QString readable = QStringLiteral("\\xC8\\xE2\\xE0\\xED\\xEE\\xE2.nrd");
  // std::rename takes the byte path directly; the copy is first made under an ordinary name.
  ASSERT_EQ(std::rename(QFile::encodeName(CopyOfExample()).constData(), file.c_str()), 0);
  // Takes the path as bytes, where SurnameIn takes a QString and turns it into UTF-8, which would
  // not find this file.
  auto surnameIn = [](const std::string& path) {
    TDeclClass d;
    return LoadDeclaration(d, path).Ok() ? d.Person.Info.Surname : std::string("<unreadable>");
  };
  auto names = [&] {
    std::vector<std::string> out;
    // Only regular files are listed, so subfolders do not count. A save under a wrongly converted
    // name would show up as an extra entry.
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (e.is_regular_file()) out.push_back(e.path().filename().native());
    return out;
  };

  // From the command line, as main gives it.
  const char* argv[] = {"tavelia", file.c_str()};
  TScript script;
  // mid(1) drops the program name, since Make expects the arguments alone.
  TMainForm& w = Make(text1251::Arguments(2, argv).mid(1));
  EXPECT_EQ(script.BoxTexts(), QStringList());
  EXPECT_EQ(w.Decl->Person.Info.Surname, Cp("Шмидт"));
  EXPECT_TRUE(w.windowTitle().contains(readable)) << w.windowTitle().toStdString();

  // Saved through the dialog over itself: the file is there, so it asks first.
  const QString shown = QFile::decodeName(QByteArray::fromStdString(file));
  // Precondition of the next steps: the name really did lose bytes in decoding, so the program has
  // to find the real file from a lossy name.
  ASSERT_TRUE(shown.contains(QChar(0xFFFD)));
  Find<QLineEdit>(w.Page, "EdIm")->setText(QStringLiteral("Ганс"));
  script.Choose(shown);
  script.Press(QMessageBox::Yes);
  w.FBSav->click();
  ASSERT_EQ(script.Of(TKind::Box).size(), 1u);
  EXPECT_TRUE(script.Of(TKind::Box)[0].Text.contains(readable)) << script.Of(TKind::Box)[0].Text.toStdString();
  // One entry with the original bytes: the save went over the same file and made no second one
  // with replacement characters in its name.
  EXPECT_EQ(names(), std::vector<std::string>{name});
  EXPECT_FALSE(w.isWindowModified());

  // Opened through the dialog.
  Make();
  script.Choose(shown);
  // Window is the one made by the latest Make; w was bound to the earlier window and is not used
  // from here on.
  Window->FBOpe->click();
  // The round trip back to bytes must be exact, although DocFileName is a QString.
  EXPECT_EQ(text1251::FileName(Window->DocFileName), file);
  EXPECT_EQ(Window->Decl->Person.Info.Surname, surnameIn(file));
  // The first name typed before the save is found again, so the file opened is the one that was
  // saved.
  EXPECT_EQ(Window->Decl->Person.Info.FirstName, Cp("Ганс"));

  // A missing one is named.
  const std::string missing = folder + "\xC8-нет.nrd";
  const char* argvMissing[] = {"tavelia", missing.c_str()};
  TScript again;
  Make(text1251::Arguments(2, argvMissing).mid(1));
  // Only the undecodable part is escaped. Byte C8 would need a continuation byte after it, but a
  // hyphen follows, so it becomes \xC8; the Cyrillic letters after it are valid UTF-8 and appear
  // as they are.
  EXPECT_EQ(again.BoxTexts(), QStringList{QStringLiteral("Файл декларации не найден: ") + Dir.path() +
                                          QStringLiteral("/\\xC8-нет.nrd")});
  EXPECT_EQ(names(), std::vector<std::string>{name});
}

// A file held by another program is not called damaged.
TEST_F(FileCommands, OpenOfABusyFileSaysItIsBusy) {
  TScript script;
  TMainForm& w = Make();
  const QString busy = CopyOfExample(QStringLiteral("busy.nrd"));
  // flock locks belong to the open file description, not to the process. This separate descriptor
  // therefore blocks the program's own open in the same process, just as another program would.
  const int held = ::open(busy.toLocal8Bit().constData(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  script.Choose(busy);
  w.FBOpe->click();
  ::close(held);
  EXPECT_EQ(script.BoxTexts(),
            QStringList{QStringLiteral("Файл занят другой программой: %1. Повторите, когда она его освободит.").arg(busy)})
      << script.BoxTexts().join('\n').toStdString();
}

// A save that rewrote the file in place and was stopped half-way is finished
// when the window opens the file.
TEST_F(FileCommands, OpenOfAFileASaveLeftPartNewFinishesThatSave) {
  const std::string path = CopyOfExample().toStdString();
  // With a second hard link, replacing the file by a rename would leave the other name on the old
  // contents, hence the rewrite in place.
  ASSERT_EQ(::link(path.c_str(), Path(QStringLiteral("link.nrd")).toStdString().c_str()), 0);  // saved in place
  TDeclClass d;
  ASSERT_TRUE(LoadDeclaration(d, path).Ok());
  d.Person.Info.Surname = "Schmidt-Neu";
  // As a kill half-way through the rewrite would leave them: the file part
  // new and its journal beside it.
  auto read = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The journal's name depends on the path and the inode number. A rewrite in place keeps the
  // inode, so the name worked out before the save still holds afterwards.
  const std::string journal = JournalPathFor(path, st.st_ino);
  std::string partNew, journalBytes;
  // Small pieces make the rewrite take several steps, so the hook can stop it while the file is a
  // mix of old and new.
  in_place_testing::SetPieceSize(64);
  decl_file_testing::SetSaveHook([&](std::string_view step) {
    // Acts on the first in-place step only. Once partNew is filled, later calls return at once, so
    // nothing overwrites the captured state.
    if (step != "in place part" || !partNew.empty()) return;
    partNew = read(path);
    journalBytes = read(journal);
    throw std::runtime_error("stopped");
  });
  EXPECT_THROW(SaveDeclaration(d, path), std::runtime_error);
  // The hook holds references to local variables of this test and must be cleared before they go
  // out of scope; the piece size is likewise reset before the window opens the file.
  decl_file_testing::SetSaveHook({});
  in_place_testing::SetPieceSize(0);
  ASSERT_FALSE(partNew.empty());
  // Whatever became of the files while the exception passed through, the captured half-way state
  // is put back. The in and out flags together open without truncating, so a longer file would
  // keep its tail.
  std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) << partNew;
  std::ofstream(journal, std::ios::binary) << journalBytes;
  // Confirms the set-up, including that no tail was left over, before the window is asked to
  // recover the file.
  ASSERT_EQ(read(path), partNew);

  TScript script;
  TMainForm& w = Make();
  script.Choose(QString::fromStdString(path));
  w.FBOpe->click();
  EXPECT_TRUE(script.BoxTexts().isEmpty()) << script.BoxTexts().join('\n').toStdString();
  EXPECT_EQ(w.Decl->Person.Info.Surname, "Schmidt-Neu");
  // Comparing every byte with a fresh serialisation shows that the whole save was completed, not
  // just the part that holds the surname.
  EXPECT_EQ(read(path), SaveDeclarationToBytes(d));
  // A finished journal must be gone, or a later open would find it beside a file that no longer
  // needs it.
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(journal)));
}

TEST_F(FileCommands, CancelledOpenChangesNothing) {
  TScript script;
  TMainForm& w = Make({CopyOfExample()});
  // Pointers are compared rather than contents, so a reload of the same data would also count as a
  // change.
  TDeclClass* decl = w.Decl;
  TFrBase* page = w.Page;
  script.CancelFile();
  w.FBOpe->click();
  EXPECT_EQ(w.Decl, decl);
  EXPECT_EQ(w.Page, page);
  EXPECT_TRUE(script.BoxTexts().isEmpty());
}

TEST_F(FileCommands, SavingOverAnotherFileAsksFirst) {
  const QString other = Path("other.nrd");
  {
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("someone else's");
  }
  TScript script;
  TMainForm& w = Make({CopyOfExample()});
  // No: back to the dialog, which is then cancelled; the file is untouched.
  script.Choose(other);
  // No leads back to the file dialog instead of ending the save, so one more file answer must
  // follow it in the queue.
  script.Press(QMessageBox::No);
  script.CancelFile();
  w.FBSav->click();
  EXPECT_EQ(ReadAll(other), QByteArray("someone else's"));
  // One box after two file dialogs: cancelling the second asks nothing further.
  ASSERT_EQ(script.Of(TKind::Box).size(), 1u);
  EXPECT_TRUE(script.Of(TKind::Box)[0].Text.contains("other.nrd"));
  // Yes: replaced by the declaration.
  script.Choose(other);
  script.Press(QMessageBox::Yes);
  w.FBSav->click();
  EXPECT_EQ(SurnameIn(other), Cp("Шмидт"));
  EXPECT_EQ(w.DocFileName, other);
  EXPECT_TRUE(w.windowTitle().contains("other.nrd"));
  EXPECT_FALSE(w.isWindowModified());
  // Unused answers would mean a dialog that was expected did not appear.
  EXPECT_TRUE(script.AllUsed());
  for (const TSeen& s : script.Of(TKind::File)) EXPECT_TRUE(s.Save);
}

TEST_F(FileCommands, SaveWritesANewFileWithTheSuffixAndTheDialogStartsThere) {
  TMainForm& w = Make();
  AddIncome(w, "ООО Ромашка");
  const QString chosen = Path("novikova");  // the dialog adds the suffix
  QString offered;
  // A handler of its own instead of a TScript, because the test has to read the dialog's suffix,
  // filter and proposed name before answering.
  dialogs_testing::TScopedHandler h([&](QDialog& d) {
    // Needed for the second save: the first one has created novikova.nrd, so choosing it again
    // brings up the overwrite question.
    if (qobject_cast<QMessageBox*>(&d)) return int(QMessageBox::Yes);  // replace it
    // The cast is unchecked; it relies on a save showing no dialog other than message boxes and
    // file dialogs.
    auto& f = static_cast<QFileDialog&>(d);
    EXPECT_EQ(f.defaultSuffix(), QStringLiteral("nrd"));
    EXPECT_EQ(f.nameFilters(), QStringList{QStringLiteral("4-НДФЛ files (*.nrd)")});
    // Read before selectFile replaces the selection, so it is what the program proposed. Each save
    // overwrites it, and the last check sees the second.
    offered = f.selectedFiles().value(0);
    f.selectFile(chosen);
    return int(QDialog::Accepted);
  });
  w.FBSav->click();
  EXPECT_EQ(IncomesIn(chosen + ".nrd"), QStringList{"ООО Ромашка"});
  // The next save offers the name chosen last.
  w.FBSav->click();
  EXPECT_EQ(QFileInfo(offered).fileName(), QStringLiteral("novikova.nrd"));
}

TEST_F(FileCommands, AFailedSaveShowsTheReasonAndKeepsTheDeclaration) {
  TScript script;
  TMainForm& w = Make();
  AddIncome(w, "ООО Ромашка");
  TDeclClass* decl = w.Decl;
  // The folder does not exist, so the file cannot be created there, whatever rights the test runs
  // with.
  script.Choose(Path("no-such-folder/x.nrd"));
  w.FBSav->click();
  ASSERT_EQ(script.Of(TKind::Box).size(), 1u);
  EXPECT_EQ(script.Of(TKind::Box)[0].Title, QStringLiteral("Тавелия"));
  EXPECT_EQ(script.Of(TKind::Box)[0].Icon, QMessageBox::Critical);
  EXPECT_FALSE(script.Of(TKind::Box)[0].Text.isEmpty());
  EXPECT_EQ(w.Decl, decl);
  // The change still counts as unsaved, so a later New, Open or close has a reason to ask about
  // it.
  EXPECT_TRUE(w.HasUnsavedChanges());
}

// A pipe in the chosen file's place, or a link another user planted in a
// shared folder, is refused in words; the pipe stays a pipe, the victim untouched.
TEST_F(FileCommands, ASaveIntoAPipeOrThroughAPlantedLinkIsRefusedInWords) {
  const QString fifo = Path("pipe.nrd");
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
  struct Case {
    QString Chosen;
    QString Reason;
  };
  // The pipe case always runs; the planted link is added below only when the test runs as root.
  std::vector<Case> cases{{fifo, QStringLiteral("это не обычный файл, а именованный канал")}};
  const QString victim = Path("victim.nrd");
  {
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("private");
  }
  // Giving a link to another user needs root. Without it this case is left out and the victim file
  // is simply checked to be unchanged.
  if (geteuid() == 0) {
    const QString shared = Path("shared");
    ASSERT_TRUE(QDir().mkdir(shared));
    // World-writable with the sticky bit, the mode usual for a shared temporary folder. chmod sets
    // it exactly, free of the umask.
    ASSERT_EQ(chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString planted = shared + "/planted.nrd";
    ASSERT_TRUE(QFile::link(victim, planted));
    // lchown changes the owner of the link itself, where chown would follow it to the victim. A
    // group of -1 leaves the group as it is.
    ASSERT_EQ(lchown(QFile::encodeName(planted).constData(), 12345, static_cast<gid_t>(-1)), 0);
    cases.push_back({planted, QStringLiteral("символическая ссылка другого пользователя в общей папке")});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Chosen.toStdString());
    TScript script;
    TMainForm& w = Make();
    AddIncome(w, "ООО Ромашка");
    script.Choose(c.Chosen);
    script.Press(QMessageBox::Yes);  // replace it
    w.FBSav->click();
    const QStringList boxes = script.BoxTexts();
    // The first box is the overwrite question, answered Yes; the second is the refusal, which must
    // give both the chosen path and the reason.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].contains(c.Chosen)) << boxes[1].toStdString();
    EXPECT_TRUE(boxes[1].contains(c.Reason)) << boxes[1].toStdString();
    EXPECT_TRUE(w.HasUnsavedChanges());
  }
  struct stat st;
  // Run after all the cases: a save that swapped the pipe for a regular file would fail the
  // S_ISFIFO check.
  ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(ReadAll(victim), QByteArray("private"));
}

// What each command does with each answer to the question.
enum class TCommand { New, Open, Exit, Close };

// One row of the table. GoesOn is true after No, and after Yes only when a name is chosen;
// cancelling the save dialog stops the command just as Cancel does. Name ends up in the test's
// name, so it must be unique and made of characters gtest allows there.
struct TQuestionCase {
  const char* Name;
  TCommand Command;
  QMessageBox::StandardButton Answer;
  bool SaveChosen;  // after Yes: the save dialog gets a name (else it is cancelled)
  bool GoesOn;      // the command does its work
};

class UnsavedQuestion : public FileCommands, public ::testing::WithParamInterface<TQuestionCase> {};

TEST_P(UnsavedQuestion, AsksAndDoesWhatTheAnswerSays) {
  const TQuestionCase& c = GetParam();
  const QString file = CopyOfExample();
  const QString saved = Path("saved.nrd");
  TScript script;
  TMainForm& w = Make({file});
  // The Exit case reads closed from isVisible(), which would look closed from the start for a
  // window never shown.
  w.show();
  AddIncome(w, "ООО Ромашка");
  ASSERT_TRUE(w.HasUnsavedChanges());

  // Answers go in the order the dialogs come: the question, then the save dialog if the answer is
  // Yes, then the open dialog if the command goes on.
  script.Press(c.Answer);
  if (c.Answer == QMessageBox::Yes) {
    if (c.SaveChosen)
      script.Choose(saved);
    else
      script.CancelFile();
  }
  // The open dialog is expected only when Open gets past the question. It is cancelled, so these
  // cases check that it is reached, not that a file is loaded.
  const bool openDialog = c.Command == TCommand::Open && c.GoesOn;
  if (openDialog) script.CancelFile();  // the open dialog itself

  bool closed = false;
  switch (c.Command) {
    case TCommand::New: w.FBCre->click(); break;
    case TCommand::Open: w.FBOpe->click(); break;
    // trigger() returns nothing, so the window's visibility tells whether Exit went through;
    // close() reports it directly.
    case TCommand::Exit: w.MExit->trigger(); closed = !w.isVisible(); break;
    case TCommand::Close: closed = w.close(); break;
  }

  ASSERT_FALSE(script.Of(TKind::Box).empty());
  const TSeen question = script.Of(TKind::Box)[0];  // a copy: Of gives a new list each time
  EXPECT_EQ(question.Text, kQuestion);
  EXPECT_EQ(question.Title, QStringLiteral("Тавелия"));
  EXPECT_EQ(question.Buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(script.Of(TKind::Box).size(), 1u);
  EXPECT_TRUE(script.AllUsed());

  const bool savedIt = c.Answer == QMessageBox::Yes && c.SaveChosen;
  const QStringList example = IncomesIn(file);
  EXPECT_EQ(example.size(), 2) << "the opened file is only replaced when chosen";
  // The saved file holds the two incomes of the example plus the added one. Without a save the
  // path does not exist and IncomesIn gives "<unreadable>".
  EXPECT_EQ(IncomesIn(saved), savedIt ? example + QStringList{"ООО Ромашка"} : QStringList{"<unreadable>"});
  switch (c.Command) {
    case TCommand::New:
      // A new declaration has no incomes; if the command was stopped, the two from the file and
      // the added one are still there, 3 in all.
      EXPECT_EQ(w.Decl->Income30Count(), c.GoesOn ? 0 : 3);
      break;
    case TCommand::Open:
      // Yes brings a save dialog, going on brings the open dialog. OpenYes gives 1 + 1 = 2,
      // OpenYesSaveCancelled 1 + 0, OpenNo 0 + 1, OpenCancel 0.
      EXPECT_EQ(script.Of(TKind::File).size(), (c.Answer == QMessageBox::Yes ? 1u : 0u) + (openDialog ? 1u : 0u));
      if (openDialog) {
        EXPECT_FALSE(script.Of(TKind::File).back().Save);
      }
      break;
    case TCommand::Exit:
    case TCommand::Close:
      EXPECT_EQ(closed, c.GoesOn);
      break;
  }
}

// Four commands by four outcomes: Yes with a name chosen, Yes with the save dialog cancelled, No,
// and Cancel. SaveChosen has no effect in the No and Cancel rows.
INSTANTIATE_TEST_SUITE_P(
    AllCommands, UnsavedQuestion,
    ::testing::Values(
        TQuestionCase{"NewYes", TCommand::New, QMessageBox::Yes, true, true},
        TQuestionCase{"NewYesSaveCancelled", TCommand::New, QMessageBox::Yes, false, false},
        TQuestionCase{"NewNo", TCommand::New, QMessageBox::No, false, true},
        TQuestionCase{"NewCancel", TCommand::New, QMessageBox::Cancel, false, false},
        TQuestionCase{"OpenYes", TCommand::Open, QMessageBox::Yes, true, true},
        TQuestionCase{"OpenYesSaveCancelled", TCommand::Open, QMessageBox::Yes, false, false},
        TQuestionCase{"OpenNo", TCommand::Open, QMessageBox::No, false, true},
        TQuestionCase{"OpenCancel", TCommand::Open, QMessageBox::Cancel, false, false},
        TQuestionCase{"ExitYes", TCommand::Exit, QMessageBox::Yes, true, true},
        TQuestionCase{"ExitYesSaveCancelled", TCommand::Exit, QMessageBox::Yes, false, false},
        TQuestionCase{"ExitNo", TCommand::Exit, QMessageBox::No, false, true},
        TQuestionCase{"ExitCancel", TCommand::Exit, QMessageBox::Cancel, false, false},
        TQuestionCase{"CloseYes", TCommand::Close, QMessageBox::Yes, true, true},
        TQuestionCase{"CloseYesSaveCancelled", TCommand::Close, QMessageBox::Yes, false, false},
        TQuestionCase{"CloseNo", TCommand::Close, QMessageBox::No, false, true},
        TQuestionCase{"CloseCancel", TCommand::Close, QMessageBox::Cancel, false, false}),
    [](const ::testing::TestParamInfo<TQuestionCase>& info) { return std::string(info.param.Name); });

TEST_F(FileCommands, NoQuestionAfterOpeningAndVisitingEveryPageWithoutAnEdit) {
  TScript script;
  TMainForm& w = Make({CopyOfExample()});
  // The order enters and leaves pages more than once, so a page that altered a value when filled
  // or written back would set the mark.
  for (TFlashButton* b : {w.FlashButton2, w.FlashButton3, w.FlashButton1, w.FlashButton3, w.FlashButton2}) {
    b->click();
    QApplication::processEvents();
  }
  EXPECT_FALSE(w.isWindowModified());
  EXPECT_FALSE(w.HasUnsavedChanges());
  w.FBCre->click();
  w.show();
  EXPECT_TRUE(w.close());
  // Seen covers dialogs of every kind, so neither New nor close may show anything at all.
  EXPECT_TRUE(script.Seen().empty());
}

TEST_F(FileCommands, NoQuestionRightAfterSaving) {
  TScript script;
  TMainForm& w = Make();
  AddIncome(w, "ООО Ромашка");
  script.Choose(Path("a.nrd"));
  w.FBSav->click();
  w.FBCre->click();
  // Only boxes are checked, since the save itself has shown a file dialog.
  EXPECT_TRUE(script.BoxTexts().isEmpty());
}

// ---- with the pages' boxes ----------------------------------------------------

QLineEdit* Surname(TMainForm& w) { return Find<QLineEdit>(w.Page, "EdFam"); }

TEST_F(FileCommands, TheTitleNamesTheFileAndMarksATypedChange) {
  TScript script;
  TMainForm& w = Make({CopyOfExample()});
  // [*] is Qt's placeholder for the modified mark. windowTitle() returns it unreplaced, so the
  // mark itself is checked through isWindowModified().
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Тавелия. 4-НДФЛ — schmidt.nrd[*]"));
  EXPECT_FALSE(w.isWindowModified());
  QLineEdit* fam = Surname(w);
  ASSERT_NE(fam, nullptr);
  TypeText(fam, QStringLiteral("а"));
  QApplication::processEvents();
  EXPECT_TRUE(w.isWindowModified());
  // Typed text lives in the page's box until the page is written back, yet the mark must already
  // take it into account.
  EXPECT_EQ(w.Decl->Person.Info.Surname, Cp("Шмидт")) << "the mark does not store the page";
  w.FlashButton4->click();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Tavelia. 4-NDFL — schmidt.nrd[*]"));
  EXPECT_TRUE(w.isWindowModified());
  // The same box is used after the language switch, so the test also relies on that switch keeping
  // the page and its typed text.
  QTest::keyClick(fam, Qt::Key_Backspace);
  QApplication::processEvents();
  // The mark follows a comparison with the saved state; a flag set once by any edit would fail
  // here.
  EXPECT_FALSE(w.isWindowModified()) << "typed back to what was saved";
}

// ---- View leaves the declaration as it found it -------------------------------

TEST_F(FileCommands, ViewChangesNothingThatASaveWritesOnAnyPage) {
  const struct {
    const char* Page;
    // A pointer to member, because every pass builds a new window and the button has to be taken
    // from that one.
    TFlashButton* TMainForm::*Button;
  } pages[] = {{"taxpayer", &TMainForm::FlashButton1},
               {"address", &TMainForm::FlashButton2},
               {"incomes", &TMainForm::FlashButton3}};
  // Two declarations by three pages, six passes, each with its own window.
  for (const bool typical : {false, true}) {
    for (const auto& page : pages) {
      SCOPED_TRACE(std::string(typical ? "typical declaration, " : "new declaration, ") + page.Page + " page");
      QStringList boxes;
      int reports = 0;
      // The report window is shown and its first sheet laid out, as the user sees it.
      dialogs_testing::TScopedHandler h([&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) {
          boxes << box->text();
          // An unexpected question is recorded and cancelled, so it shows up in the check of boxes
          // instead of halting the run.
          return int(QMessageBox::Cancel);
        }
        if (auto* form = qobject_cast<TRepForm*>(&d)) {
          ++reports;
          form->show();
          QApplication::processEvents();
          form->reject();
          return int(QDialog::Rejected);
        }
        if (qobject_cast<QFileDialog*>(&d)) return int(QDialog::Rejected);
        return int(QDialog::Accepted);  // the check window
      });
      TMainForm& w = typical ? Make({CopyOfExample()}) : Make();
      w.show();
      (w.*page.Button)->click();
      // Taken after the page is opened, so the later comparison shows the effect of View alone and
      // not that of entering the page.
      const QByteArray before = QByteArray::fromStdString(SaveDeclarationToBytes(*w.Decl));
      w.FlashButton7->click();
      QApplication::processEvents();
      EXPECT_EQ(reports, 1);
      // The page is written back first, as Save would.
      w.FlashButton1->click();
      // Two different pages are clicked in turn, so whichever page was showing is left at least
      // once and written back.
      w.FlashButton2->click();
      EXPECT_EQ(QByteArray::fromStdString(SaveDeclarationToBytes(*w.Decl)), before);
      EXPECT_FALSE(w.isWindowModified()) << "no stale mark";
      EXPECT_FALSE(w.HasUnsavedChanges());
      EXPECT_TRUE(w.close());
      EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
      // Destroys the window while the handler and the locals it refers to still exist; the next
      // pass starts with a new one.
      Window.reset();
    }
  }
}

// ---- what Save proposes ---------------------------------------------------------

TEST_F(FileCommands, SaveProposesTheDocumentThatIsOpen) {
  const QString a = Path("a.nrd");
  const QString b = CopyOfExample("b.nrd");
  TScript script;
  TMainForm& w = Make();
  AddIncome(w, "ООО Ромашка");
  script.Choose(a);
  w.FBSav->click();
  ASSERT_TRUE(QFileInfo::exists(a));
  script.Choose(b);
  w.FBOpe->click();
  EXPECT_EQ(w.DocFileName, b);
  // Cancelling is enough, as the script has already recorded the name the dialog proposed.
  script.CancelFile();
  w.FBSav->click();
  ASSERT_EQ(script.Of(TKind::File).size(), 3u);
  // The file dialogs are, in order, the first save, the open and the second save, hence indexes 0
  // and 2.
  EXPECT_EQ(script.Of(TKind::File)[0].Proposed, Path("documents/Декларация.nrd")) << "a new declaration";
  EXPECT_EQ(script.Of(TKind::File)[2].Proposed, b) << "the file opened last, not the one saved before";
  EXPECT_EQ(IncomesIn(a), QStringList{"ООО Ромашка"});
}

TEST_F(FileCommands, SaveProposalsByWhereTheDeclarationCameFrom) {
  const struct {
    const char* Name;
    const char* Source;     // opened on the command line, or none
    bool RemoveFolder;      // its folder gone since (as root no mode bits stop a write)
    bool English;
    const char* Existing;   // a file already in the documents folder
    const char* Proposed;   // relative to the test's folder
  } cases[] = {
      {"a new declaration", nullptr, false, false, nullptr, "documents/Декларация.nrd"},
      {"a new declaration, the name taken", nullptr, false, false, "Декларация.nrd", "documents/Декларация 2.nrd"},
      {"a new declaration in English", nullptr, false, true, nullptr, "documents/Declaration.nrd"},
      {"opened on the command line", "cmd/ivanov.nrd", false, false, nullptr, "cmd/ivanov.nrd"},
      {"from a folder that cannot be written", "gone/ivanov.nrd", true, false, nullptr, "documents/ivanov.nrd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Cleared for each case: a file left by an earlier one would take the default name and shift
    // the proposal to one with a number.
    QDir(Path("documents")).removeRecursively();
    QDir(Dir.path()).mkpath("documents");
    if (c.Existing) {
      // Opening for writing creates an empty file, and its mere presence makes the name taken:
      // with Декларация.nrd there, Декларация 2.nrd is proposed.
      QFile f(Path("documents/") + QString::fromUtf8(c.Existing));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList arguments;
    if (c.Source) {
      const QString source = Path(QString::fromUtf8(c.Source));
      QDir().mkpath(QFileInfo(source).absolutePath());
      // QFile::copy does not overwrite, so an existing target has to go first.
      QFile::remove(source);
      ASSERT_TRUE(QFile::copy(ExamplePath(), source));
      arguments << source;
    }
    TScript script;
    TMainForm& w = Make(arguments);
    if (c.Source) {
      EXPECT_EQ(w.DocFileName, arguments[0]);
    }
    if (c.RemoveFolder) {
      // Removed only after the window has loaded the file. The proposal then keeps the file name
      // but moves to the documents folder: gone/ivanov.nrd becomes documents/ivanov.nrd.
      ASSERT_TRUE(QDir(QFileInfo(arguments[0]).absolutePath()).removeRecursively());
    }
    if (c.English) w.FlashButton4->click();
    script.CancelFile();
    w.FBSav->click();
    ASSERT_EQ(script.Of(TKind::File).size(), 1u);
    EXPECT_EQ(script.Of(TKind::File)[0].Proposed, Path(QString::fromUtf8(c.Proposed)));
    // Asking the window directly after the cancelled dialog must give the same name, so the dialog
    // left the proposal as it was.
    EXPECT_EQ(w.ProposedSaveName(), Path(QString::fromUtf8(c.Proposed)));
  }
}

// ---- a file changed on disk since it was opened ----------------------------------

TEST_F(FileCommands, SaveAsksBeforeReplacingAFileAnotherProgramChanged) {
  // A valid declaration with another surname, standing for what a second program would write.
  const QByteArray theirs = [] {
    TDeclClass d;
    d.Person.Info.Surname = Cp("Другой");
    return QByteArray::fromStdString(SaveDeclarationToBytes(d));
  }();
  const struct {
    const char* Name;
    // Returns void because gtest's ASSERT macros return from the function they are in. A null
    // entry gives an empty function, which the loop tests before calling.
    std::function<void(const QString&)> Change;  // what the other program does, or nothing
    QMessageBox::StandardButton Answer;
    bool Asked;
    bool Replaced;
  } cases[] = {
      {"not changed: no question", nullptr, QMessageBox::NoButton, false, true},
      {"rewritten in place, no", [&](const QString& f) {
         // Same file with new contents, in contrast to the next case, where a rename puts a
         // different file under the name.
         QFile file(f);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         file.write(theirs);
       }, QMessageBox::No, true, false},
      {"replaced by a rename (another copy's save), yes", [&](const QString& f) {
         const QString tmp = f + ".new";
         QFile file(tmp);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write(theirs);
         // Closed before the rename, so that the full contents are on disk when the name changes
         // hands.
         file.close();
         // The system call replaces an existing target, which QFile::rename refuses to do.
         ASSERT_EQ(::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(f).constData()), 0);
       }, QMessageBox::Yes, true, true},
      {"only its time changed, no", [&](const QString& f) {
         QFile file(f);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         // The contents stay the same and the time moves an hour back, so a check only for a newer
         // file would miss this change.
         ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
       }, QMessageBox::No, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString file = CopyOfExample();
    TScript script;
    TMainForm& w = Make({file});
    AddIncome(w, "ООО Ромашка");
    if (c.Change) c.Change(file);
    // Read after the other program's change, as this is the state a refused save has to leave
    // behind.
    const QByteArray onDisk = ReadAll(file);
    script.Choose(file);
    script.Press(QMessageBox::Yes);  // the file exists: replace it
    // The changed-file question comes after the overwrite question, so its answer is queued
    // second.
    if (c.Asked) script.Press(c.Answer);
    w.FBSav->click();
    EXPECT_TRUE(script.AllUsed());
    const QStringList boxes = script.BoxTexts();
    ASSERT_EQ(boxes.size(), c.Asked ? 2 : 1) << boxes.join(" | ").toStdString();
    if (c.Asked) {
      EXPECT_EQ(boxes[1], QStringLiteral("Файл «schmidt.nrd» изменён другой программой после открытия. Заменить его?"));
    }
    if (c.Replaced) {
      // Two incomes from the example and the added one: the program's declaration replaced the
      // other program's contents.
      EXPECT_EQ(IncomesIn(file).size(), 3);
      EXPECT_FALSE(w.isWindowModified());
    } else {
      EXPECT_EQ(ReadAll(file), onDisk) << "left as the other program made it";
      EXPECT_TRUE(w.HasUnsavedChanges()) << "the declaration stays unsaved";
    }
    // Saved now or not, the next save asks again only if the file changes again.
    if (c.Replaced) {
      // The save must have noted the file's new state. The count therefore grows by the overwrite
      // question alone, from 1 to 2 for the unchanged file and from 2 to 3 for the one replaced
      // after Yes.
      script.Choose(file);
      script.Press(QMessageBox::Yes);
      w.FBSav->click();
      EXPECT_EQ(script.BoxTexts().size(), boxes.size() + 1) << "only the overwrite question";
    }
    Window.reset();
  }
}

// ---- one language per message -----------------------------------------------------

TEST_F(FileCommands, EachMessageSpeaksOneLanguage) {
  // The ampersand marks the keyboard shortcut letter and is part of the button text that is
  // compared; Cancel has none in either language.
  const QStringList russian{"&Да", "&Нет", "Отмена"};
  const QStringList english{"&Yes", "&No", "Cancel"};
  const struct {
    const char* Name;
    bool English;
    // Queues the answers it needs and triggers the message. An income has been added before it
    // runs, so commands that drop the declaration will ask.
    std::function<void(TMainForm&, TScript&)> Act;
    const char* Text;
    QStringList Buttons;
  } cases[] = {
      {"the unsaved question, Russian", false, [](TMainForm& w, TScript&) { w.FBCre->click(); },
       "Сохранить изменения в декларации?", russian},
      {"the unsaved question, English", true, [](TMainForm& w, TScript&) { w.FBCre->click(); },
       "Save the changes to the declaration?", english},
      {"the overwrite question, Russian", false, [this](TMainForm& w, TScript& s) {
         // CopyOfExample creates the file first, so the chosen name already exists and the
         // overwrite question comes up.
         s.Choose(CopyOfExample("other.nrd"));
         w.FBSav->click();
       }, "Файл «other.nrd» уже существует.\nЗаменить его?", {"&Да", "&Нет"}},
      {"the overwrite question, English", true, [this](TMainForm& w, TScript& s) {
         s.Choose(CopyOfExample("other.nrd"));
         w.FBSav->click();
       }, "The file “other.nrd” already exists.\nReplace it?", {"&Yes", "&No"}},
      {"the changed-file question, English", true, [](TMainForm& w, TScript& s) {
         QFile f(w.DocFileName);
         ASSERT_TRUE(f.open(QIODevice::Append));
         // One appended byte is enough to make the file differ from the one that was opened.
         f.write("x");
         f.close();
         s.Choose(w.DocFileName);
         s.Press(QMessageBox::Yes);  // the overwrite question first
         w.FBSav->click();
       }, "The file “schmidt.nrd” was changed by another program after it was opened. Replace it?",
       {"&Yes", "&No"}},
      {"no printer, English", true, [](TMainForm& w, TScript& s) {
         // The click happens inside the report window once View shows it. The expected text
         // depends on no printer being set up where the test runs.
         s.OnReport([](TRepForm& f) { f.Button2->click(); });
         w.FlashButton7->click();
       }, "No printer found.\nSave the form as a PDF file?", {"&Yes", "&No"}},
      {"a fixed Russian message keeps Russian in English", true, [](TMainForm& w, TScript&) { w.MHelp->trigger(); },
       "Не найден файл справки TAVELIHP.chm", {"OK"}},
      {"a load error keeps Russian in English", true, [this](TMainForm& w, TScript& s) {
         QFile f(Path("damaged.nrd"));
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("not a declaration");
         f.close();
         s.Press(QMessageBox::No);  // do not save the typed change
         s.Choose(Path("damaged.nrd"));
         w.FBOpe->click();
       }, "Неправильный формат файла декларации, возможно он поврежден.", {"OK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScript script;
    TMainForm& w = Make({CopyOfExample()});
    if (c.English) w.FlashButton4->click();
    AddIncome(w, "ООО Ромашка");
    c.Act(w, script);
    bool found = false;
    // Every box is searched for the text, because some cases show another question first, such as
    // the overwrite question before the changed-file one.
    for (const TSeen& box : script.Of(TKind::Box)) {
      if (box.Text != QString::fromUtf8(c.Text)) continue;
      found = true;
      EXPECT_EQ(box.ButtonTexts, c.Buttons);
      // Box titles keep the Cyrillic name in both languages, unlike the main window's title, which
      // changes to Latin letters.
      EXPECT_TRUE(box.Title.startsWith(QStringLiteral("Тавелия")));
    }
    // Without this, a message that never appeared would skip the checks in the loop and pass.
    EXPECT_TRUE(found) << script.BoxTexts().join(" | ").toStdString();
    Window.reset();
  }
}

}  // namespace
}  // namespace apptest
