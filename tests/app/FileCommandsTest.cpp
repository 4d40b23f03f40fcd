// New, Open, Save, Exit and closing; the question before unsaved work is lost.
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "AppTestSupport.h"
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

const QString kQuestion = QStringLiteral("Сохранить изменения в декларации?");

class FileCommands : public AppTest {
protected:
  // Loads a declaration file the way the program does, for checking what a save wrote.
  static std::string SurnameIn(const QString& path) {
    TDeclClass d;
    if (!LoadDeclaration(d, path.toStdString()).Ok()) return "<unreadable>";
    return d.Person.Info.Surname;
  }
};

TEST_F(FileCommands, OpenOfADamagedFileSaysSoAndLeavesAnEmptyDeclaration) {
  const QString bad = Path("damaged.nrd");
  QByteArray bytes = ReadAll(ExamplePath());
  bytes[0] = 'X';  // the signature
  {
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  TScript script;
  TMainForm& w = Make({CopyOfExample()});
  // The page goes with the declaration it showed; a new one shows the empty one.
  QPointer<TFrBase> before = w.Page;
  script.Choose(bad);
  w.FBOpe->click();
  EXPECT_EQ(script.BoxTexts(),
            QStringList{QStringLiteral("Неправильный формат файла декларации, возможно он поврежден.")});
  EXPECT_EQ(w.Decl->Person.Info.Surname, std::string());
  EXPECT_NE(dynamic_cast<TFrPrsnInf*>(w.Page), nullptr);
  EXPECT_TRUE(before.isNull());
  ASSERT_NE(Find<QLineEdit>(w.Page, "EdFam"), nullptr);
  EXPECT_EQ(Find<QLineEdit>(w.Page, "EdFam")->text(), QString());
  EXPECT_EQ(w.DocFileName, bad);
  EXPECT_FALSE(w.windowTitle().contains("damaged.nrd"));
  EXPECT_FALSE(w.windowTitle().contains("schmidt.nrd"));
  EXPECT_EQ(ReadAll(bad), bytes);
  // The open dialog offers declarations.
  ASSERT_FALSE(script.Of(TKind::File).empty());
  EXPECT_FALSE(script.Of(TKind::File)[0].Save);
}

TEST_F(FileCommands, OpenOfAMissingFileNamesItAndCreatesNothing) {
  TScript script;
  TMainForm& w = Make();
  const QString missing = Path("gone.nrd");
  script.Choose(missing);
  w.FBOpe->click();
  EXPECT_EQ(script.BoxTexts(), QStringList{QStringLiteral("Файл декларации не найден: ") + missing});
  EXPECT_FALSE(QFileInfo::exists(missing));
  EXPECT_NE(dynamic_cast<TFrPrsnInf*>(w.Page), nullptr);
}

// A file held by another program is not called damaged.
TEST_F(FileCommands, OpenOfABusyFileSaysItIsBusy) {
  TScript script;
  TMainForm& w = Make();
  const QString busy = CopyOfExample(QStringLiteral("busy.nrd"));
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
  const std::string journal = JournalPathFor(path, st.st_ino);
  std::string partNew, journalBytes;
  in_place_testing::SetPieceSize(64);
  decl_file_testing::SetSaveHook([&](std::string_view step) {
    if (step != "in place part" || !partNew.empty()) return;
    partNew = read(path);
    journalBytes = read(journal);
    throw std::runtime_error("stopped");
  });
  EXPECT_THROW(d.SaveToFile(path), std::runtime_error);
  decl_file_testing::SetSaveHook({});
  in_place_testing::SetPieceSize(0);
  ASSERT_FALSE(partNew.empty());
  std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) << partNew;
  std::ofstream(journal, std::ios::binary) << journalBytes;
  ASSERT_EQ(read(path), partNew);

  TScript script;
  TMainForm& w = Make();
  script.Choose(QString::fromStdString(path));
  w.FBOpe->click();
  EXPECT_TRUE(script.BoxTexts().isEmpty()) << script.BoxTexts().join('\n').toStdString();
  EXPECT_EQ(w.Decl->Person.Info.Surname, "Schmidt-Neu");
  EXPECT_EQ(read(path), d.SaveToBytes());
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(journal)));
}

TEST_F(FileCommands, CancelledOpenChangesNothing) {
  TScript script;
  TMainForm& w = Make({CopyOfExample()});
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
  script.Press(QMessageBox::No);
  script.CancelFile();
  w.FBSav->click();
  EXPECT_EQ(ReadAll(other), QByteArray("someone else's"));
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
  EXPECT_TRUE(script.AllUsed());
  for (const TSeen& s : script.Of(TKind::File)) EXPECT_TRUE(s.Save);
}

TEST_F(FileCommands, SaveWritesANewFileWithTheSuffixAndTheDialogStartsThere) {
  TMainForm& w = Make();
  AddIncome(*w.Decl, "ООО Ромашка");
  const QString chosen = Path("novikova");  // the dialog adds the suffix
  QString offered;
  dialogs_testing::TScopedHandler h([&](QDialog& d) {
    if (qobject_cast<QMessageBox*>(&d)) return int(QMessageBox::Yes);  // replace it
    auto& f = static_cast<QFileDialog&>(d);
    EXPECT_EQ(f.defaultSuffix(), QStringLiteral("nrd"));
    EXPECT_EQ(f.nameFilters(), QStringList{QStringLiteral("4-НДФЛ files (*.nrd)")});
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
  AddIncome(*w.Decl, "ООО Ромашка");
  TDeclClass* decl = w.Decl;
  script.Choose(Path("no-such-folder/x.nrd"));
  w.FBSav->click();
  ASSERT_EQ(script.Of(TKind::Box).size(), 1u);
  EXPECT_EQ(script.Of(TKind::Box)[0].Title, QStringLiteral("Тавелия"));
  EXPECT_EQ(script.Of(TKind::Box)[0].Icon, QMessageBox::Critical);
  EXPECT_FALSE(script.Of(TKind::Box)[0].Text.isEmpty());
  EXPECT_EQ(w.Decl, decl);
  EXPECT_TRUE(w.HasUnsavedChanges());
}

// What each command does with each answer to the question.
enum class TCommand { New, Open, Exit, Close };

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
  w.show();
  AddIncome(*w.Decl, "ООО Ромашка");
  ASSERT_TRUE(w.HasUnsavedChanges());

  script.Press(c.Answer);
  if (c.Answer == QMessageBox::Yes) {
    if (c.SaveChosen)
      script.Choose(saved);
    else
      script.CancelFile();
  }
  const bool openDialog = c.Command == TCommand::Open && c.GoesOn;
  if (openDialog) script.CancelFile();  // the open dialog itself

  bool closed = false;
  switch (c.Command) {
    case TCommand::New: w.FBCre->click(); break;
    case TCommand::Open: w.FBOpe->click(); break;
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
  EXPECT_EQ(IncomesIn(saved), savedIt ? example + QStringList{"ООО Ромашка"} : QStringList{"<unreadable>"});
  switch (c.Command) {
    case TCommand::New:
      EXPECT_EQ(w.Decl->Income30Count(), c.GoesOn ? 0 : 3);
      break;
    case TCommand::Open:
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
  for (TFlashButton* b : {w.FlashButton2, w.FlashButton3, w.FlashButton1, w.FlashButton3, w.FlashButton2}) {
    b->click();
    QApplication::processEvents();
  }
  EXPECT_FALSE(w.isWindowModified());
  EXPECT_FALSE(w.HasUnsavedChanges());
  w.FBCre->click();
  w.show();
  EXPECT_TRUE(w.close());
  EXPECT_TRUE(script.Seen().empty());
}

TEST_F(FileCommands, NoQuestionRightAfterSaving) {
  TScript script;
  TMainForm& w = Make();
  AddIncome(*w.Decl, "ООО Ромашка");
  script.Choose(Path("a.nrd"));
  w.FBSav->click();
  w.FBCre->click();
  EXPECT_TRUE(script.BoxTexts().isEmpty());
}

// ---- with the pages' boxes ----------------------------------------------------

QLineEdit* Surname(TMainForm& w) { return Find<QLineEdit>(w.Page, "EdFam"); }

TEST_F(FileCommands, TheTitleNamesTheFileAndMarksATypedChange) {
  TScript script;
  TMainForm& w = Make({CopyOfExample()});
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Тавелия. 4-НДФЛ — schmidt.nrd[*]"));
  EXPECT_FALSE(w.isWindowModified());
  QLineEdit* fam = Surname(w);
  ASSERT_NE(fam, nullptr);
  TypeText(fam, QStringLiteral("а"));
  QApplication::processEvents();
  EXPECT_TRUE(w.isWindowModified());
  EXPECT_EQ(w.Decl->Person.Info.Surname, Cp("Шмидт")) << "the mark does not store the page";
  w.FlashButton4->click();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Tavelia. 4-NDFL — schmidt.nrd[*]"));
  EXPECT_TRUE(w.isWindowModified());
  QTest::keyClick(fam, Qt::Key_Backspace);
  QApplication::processEvents();
  EXPECT_FALSE(w.isWindowModified()) << "typed back to what was saved";
}

}  // namespace
}  // namespace apptest
