// New, Open, Save, Exit and closing; the question before unsaved work is lost.
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <cstdio>
#include <filesystem>

#include "AppTestSupport.h"
#include "common/Text1251.h"
#include "controls/FlashButton.h"
#include "pages/AdrsFrame.h"
#include "pages/DoxodFrame.h"
#include "pages/PrsnInfFrame.h"
#include "storage/LoadDeclaration.h"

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

// A file name is its bytes, UTF-8 or not. A name in Windows-1251, given on the
// command line or chosen in the file dialog (which shows such bytes as
// U+FFFD), is opened and saved as itself, and named in messages with those
// bytes as \xC8.
TEST_F(FileCommands, ANameThatIsNotUtf8IsTheFilesOwn) {
  const std::string folder = QFile::encodeName(Dir.path()).toStdString() + '/';
  const std::string name = "\xC8\xE2\xE0\xED\xEE\xE2.nrd";
  const std::string file = folder + name;
  const QString readable = QStringLiteral("\\xC8\\xE2\\xE0\\xED\\xEE\\xE2.nrd");
  ASSERT_EQ(std::rename(QFile::encodeName(CopyOfExample()).constData(), file.c_str()), 0);
  auto surnameIn = [](const std::string& path) {
    TDeclClass d;
    return LoadDeclaration(d, path).Ok() ? d.Person.Info.Surname : std::string("<unreadable>");
  };
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (e.is_regular_file()) out.push_back(e.path().filename().native());
    return out;
  };

  // From the command line, as main gives it.
  const char* argv[] = {"tavelia", file.c_str()};
  TScript script;
  TMainForm& w = Make(text1251::Arguments(2, argv).mid(1));
  EXPECT_EQ(script.BoxTexts(), QStringList());
  EXPECT_EQ(w.Decl->Person.Info.Surname, Cp("Шмидт"));
  EXPECT_TRUE(w.windowTitle().contains(readable)) << w.windowTitle().toStdString();

  // Saved through the dialog over itself: the file is there, so it asks first.
  const QString shown = QFile::decodeName(QByteArray::fromStdString(file));
  ASSERT_TRUE(shown.contains(QChar(0xFFFD)));
  Find<QLineEdit>(w.Page, "EdIm")->setText(QStringLiteral("Ганс"));
  script.Choose(shown);
  script.Press(QMessageBox::Yes);
  w.FBSav->click();
  ASSERT_EQ(script.Of(TKind::Box).size(), 1u);
  EXPECT_TRUE(script.Of(TKind::Box)[0].Text.contains(readable)) << script.Of(TKind::Box)[0].Text.toStdString();
  EXPECT_EQ(names(), std::vector<std::string>{name});
  EXPECT_FALSE(w.isWindowModified());

  // Opened through the dialog.
  Make();
  script.Choose(shown);
  Window->FBOpe->click();
  EXPECT_EQ(text1251::FileName(Window->DocFileName), file);
  EXPECT_EQ(Window->Decl->Person.Info.Surname, surnameIn(file));
  EXPECT_EQ(Window->Decl->Person.Info.FirstName, Cp("Ганс"));

  // A missing one is named.
  const std::string missing = folder + "\xC8-нет.nrd";
  const char* argvMissing[] = {"tavelia", missing.c_str()};
  TScript again;
  Make(text1251::Arguments(2, argvMissing).mid(1));
  EXPECT_EQ(again.BoxTexts(), QStringList{QStringLiteral("Файл декларации не найден: ") + Dir.path() +
                                          QStringLiteral("/\\xC8-нет.nrd")});
  EXPECT_EQ(names(), std::vector<std::string>{name});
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
