/*
 * Checks the message boxes, file dialogs and Qt button texts of the interface with no user at the
 * screen. A test installs a TScopedHandler before it calls a dialog function; the handler is given
 * the dialog, and the int it returns stands for the user's answer. Save and open tests script
 * those answers with TScript and work in a temporary directory of their own, so whether a name
 * exists is up to the test.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "qtsupport/Text1251.h"

#include "ui/Dialogs.h"
#include "ui/ErrorBox.h"
#include "ui/Translations.h"

namespace {

using dialogs_testing::TScopedHandler;

// What a handler saw of one message box.
struct TSeen {
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
};

// A dialog that is not a message box fails the test here but gives an empty TSeen, so the handler
// can still answer and the test runs on.
TSeen Look(QDialog& d) {
  auto* box = qobject_cast<QMessageBox*>(&d);
  EXPECT_NE(box, nullptr);
  return box ? TSeen{box->windowTitle(), box->text(), box->icon()} : TSeen{};
}

TEST(Dialogs, ErrorBoxShowsTheMessageWithTheProgramsTitle) {
  std::vector<TSeen> seen;
  TScopedHandler h([&](QDialog& d) {
    seen.push_back(Look(d));
    return int(QMessageBox::Ok);
  });
  ShowErrorBox(nullptr, std::runtime_error("Не удается записать фаил: /x"));
  // The text expected for bad_alloc is a message for the user, not what().
  ShowErrorBox(nullptr, std::bad_alloc());
  // ASSERT, not EXPECT: the lines below index seen[0] and seen[1].
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Title, QStringLiteral("Тавелия"));
  EXPECT_EQ(seen[0].Text, QStringLiteral("Не удается записать фаил: /x"));
  EXPECT_EQ(seen[0].Icon, QMessageBox::Critical);
  EXPECT_EQ(seen[1].Text, QStringLiteral("Недостаточно ресурсов для программы."));
}

TEST(Dialogs, MessageReturnsTheButtonTheHandlerPressed) {
  TScopedHandler h([](QDialog&) { return int(QMessageBox::Cancel); });
  EXPECT_EQ(dialogs::Message(nullptr, QMessageBox::Question, "t", "q",
                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel),
            QMessageBox::Cancel);
}

TEST(Dialogs, HandlersNestAndComeBack) {
  int outer = 0, inner = 0;
  TScopedHandler a([&](QDialog&) { ++outer; return int(QMessageBox::Ok); });
  {
    // While b lives it alone gets the dialogs, so "x" counts only in inner; once the block ends,
    // "y" reaches a again.
    TScopedHandler b([&](QDialog&) { ++inner; return int(QMessageBox::Ok); });
    dialogs::Error(nullptr, "x");
  }
  dialogs::Error(nullptr, "y");
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(outer, 1);
}

class SaveDialog : public ::testing::Test {
protected:
  QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
  // Leaves an empty file. A failed ASSERT returns from Touch only, and the calling test goes on.
  static void Touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  dialogs::TFileDialogOptions Options() const {
    return {QStringLiteral("Сохранить"), dir_.path(), QString(), QStringLiteral("4-НДФЛ files (*.nrd)"),
            QStringLiteral("nrd")};
  }
  QTemporaryDir dir_;
};

// Answers file dialogs with the next name (empty: Cancel) and the replace question with `replace`.
struct TScript {
  std::vector<QString> Names;
  std::vector<QMessageBox::StandardButton> Replies;
  int Questions = 0;
  int operator()(QDialog& d) {
    if (auto* f = qobject_cast<QFileDialog*>(&d)) {
      // The empty name is not erased, so once reached it cancels every later file dialog too.
      if (Names.empty() || Names.front().isEmpty()) return QDialog::Rejected;
      f->selectFile(Names.front());
      Names.erase(Names.begin());
      return QDialog::Accepted;
    }
    ++Questions;
    // Replies must still hold an entry for each question asked; front() on an empty vector is
    // undefined.
    const auto reply = Replies.front();
    Replies.erase(Replies.begin());
    return int(reply);
  }
};

TEST_F(SaveDialog, NewNameGetsTheDefaultSuffixWithoutAQuestion) {
  TScript script{{Path("ivanov")}, {}};
  // std::ref lets the handler work on this very script; a copy would leave Questions here at 0.
  TScopedHandler h(std::ref(script));
  EXPECT_EQ(dialogs::SaveFileName(nullptr, Options()), Path("ivanov.nrd"));
  EXPECT_EQ(script.Questions, 0);
}

TEST_F(SaveDialog, ExistingFileAsksBeforeItIsReplaced) {
  Touch(Path("petrov.nrd"));
  struct TCase {
    const char* Name;
    TScript Script;
    QString Expected;
    int Questions;
  } cases[] = {
      {"yes replaces", {{Path("petrov.nrd")}, {QMessageBox::Yes}}, Path("petrov.nrd"), 1},
      {"no goes back to the dialog", {{Path("petrov.nrd"), Path("other.nrd")}, {QMessageBox::No}}, Path("other.nrd"), 1},
      {"no and then cancel", {{Path("petrov.nrd"), QString()}, {QMessageBox::No}}, QString(), 1},
      {"escape counts as no", {{Path("petrov.nrd"), QString()}, {QMessageBox::Escape}}, QString(), 1},
  };
  // Not const, as a run uses up its script. In the second case petrov.nrd is answered No, the
  // dialog comes again and takes other.nrd, which does not exist, so Questions stays 1.
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScopedHandler h(std::ref(c.Script));
    EXPECT_EQ(dialogs::SaveFileName(nullptr, Options()), c.Expected);
    EXPECT_EQ(c.Script.Questions, c.Questions);
  }
}

TEST_F(SaveDialog, CancelGivesNoName) {
  TScript script{{QString()}, {}};
  TScopedHandler h(std::ref(script));
  EXPECT_EQ(dialogs::SaveFileName(nullptr, Options()), QString());
  EXPECT_EQ(dialogs::OpenFileName(nullptr, Options()), QString());
}

// The dialog lists a name that is not UTF-8 with U+FFFD for its bytes; the
// name it gives is still the file's own, and an existing one is asked about.
TEST_F(SaveDialog, ANameThatIsNotUtf8IsTheFilesOwn) {
  const std::string file = QFile::encodeName(dir_.path()).toStdString() + "/\xC8\xE2\xE0\xED\xEE\xE2.nrd";
  // Plain open() takes the raw bytes, which would not survive a trip through QString.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const QString shown = QFile::decodeName(QByteArray::fromStdString(file));
  // Makes sure that decoding really lost bytes; otherwise the checks below would prove nothing.
  ASSERT_TRUE(shown.contains(QChar(0xFFFD)));
  {
    TScript script{{shown}, {}};
    TScopedHandler h(std::ref(script));
    EXPECT_EQ(text1251::FileName(dialogs::OpenFileName(nullptr, Options())), file);
  }
  {
    TScript script{{shown}, {QMessageBox::Yes}};
    TScopedHandler h(std::ref(script));
    EXPECT_EQ(text1251::FileName(dialogs::SaveFileName(nullptr, Options())), file);
    // One question shows that the existing file was found, although the name shown is not its own.
    EXPECT_EQ(script.Questions, 1);
  }
  // A new name typed in the dialog is its UTF-8, as ever.
  {
    TScript script{{Path(QStringLiteral("Иванов"))}, {}};
    TScopedHandler h(std::ref(script));
    EXPECT_EQ(text1251::FileName(dialogs::SaveFileName(nullptr, Options())),
              QFile::encodeName(Path(QStringLiteral("Иванов.nrd"))).toStdString());
    EXPECT_EQ(script.Questions, 0);
  }
}

TEST_F(SaveDialog, OpenTakesTheChosenName) {
  Touch(Path("a.nrd"));
  TScript script{{Path("a.nrd")}, {}};
  TScopedHandler h(std::ref(script));
  EXPECT_EQ(dialogs::OpenFileName(nullptr, Options()), Path("a.nrd"));
  EXPECT_EQ(script.Questions, 0);
}

}  // namespace

namespace {

TEST(Translations, QtButtonsSpeakTheInterfaceLanguage) {
  // Set before the box is built, and ru is checked before the language changes. remove('&') drops
  // the shortcut mark from the text.
  ui::SetQtLanguage(false);
  QMessageBox ru(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::Cancel);
  EXPECT_EQ(ru.button(QMessageBox::Yes)->text().remove('&'), QStringLiteral("Да"));
  EXPECT_EQ(ru.button(QMessageBox::Cancel)->text().remove('&'), QStringLiteral("Отмена"));
  ui::SetQtLanguage(true);
  QMessageBox en(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::Cancel);
  EXPECT_EQ(en.button(QMessageBox::Yes)->text().remove('&'), QStringLiteral("Yes"));
}

}  // namespace
