// What the program remembers between runs: the recent declarations of the
// File menu, and the window's size and place; and a declaration dropped on
// the window.
#include <unistd.h>

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QUrl>

#include "AppTestSupport.h"
#include "app/RecentFiles.h"
#include "qtsupport/Text1251.h"
#include "controls/FlashButton.h"

namespace apptest {
namespace {

const QString kQuestion = QStringLiteral("Сохранить изменения в декларации?");

class RecentFiles : public AppTest {
protected:
  // A declaration of its own under the test's folder, by the example's bytes.
  QString Declaration(const QString& name) { return CanonicalFileName(CopyOfExample(name)); }

  // The captions of the recent items, in the menu's order.
  static QStringList Captions(TMainForm& w) {
    QStringList out;
    bool seen = false;
    for (QAction* a : w.N1->actions()) {
      if (!a->objectName().startsWith(QStringLiteral("MRecent"))) continue;
      seen = true;
      out << a->text();
    }
    EXPECT_EQ(seen, !w.Recent->Files().isEmpty());
    return out;
  }

  void Open(TMainForm& w, TScript& script, const QString& file) {
    script.Choose(file);
    w.FBOpe->click();
  }

  // The window closed as the user closes it: what it keeps is written then.
  void CloseWindow() {
    ASSERT_TRUE(Window);
    EXPECT_TRUE(Window->close());
    Window.reset();
  }
};

TEST_F(RecentFiles, TheLastFiveOpenedOrSavedMostRecentFirstOnceEachAcrossTwoRuns) {
  TScript script;
  QStringList files;
  for (const char* name : {"a.nrd", "b.nrd", "c.nrd", "d.nrd", "e&f.nrd", "g.nrd"})
    files << Declaration(QString::fromLatin1(name));
  const QString link = Path(QStringLiteral("link-to-b.nrd"));
  ASSERT_EQ(::symlink(QFile::encodeName(files[1]).constData(), QFile::encodeName(link).constData()), 0);

  TMainForm& w = Make({files[0]});  // the command line's file counts as opened
  EXPECT_EQ(w.Recent->Files(), QStringList{files[0]});
  Open(w, script, files[1]);
  Open(w, script, files[2]);
  Open(w, script, files[0]);  // again: to the top, not twice
  Open(w, script, link);      // b by another name: the same file
  EXPECT_EQ(w.Recent->Files(), (QStringList{files[1], files[0], files[2]}));
  // Saved under a new name: that one is on top.
  const QString saved = Path(QStringLiteral("saved.nrd"));
  script.Choose(saved);
  w.FBSav->click();
  ASSERT_TRUE(QFileInfo::exists(saved));
  Open(w, script, files[3]);
  Open(w, script, files[4]);
  Open(w, script, files[5]);
  const QStringList expected{files[5], files[4], files[3], CanonicalFileName(saved), files[1]};
  EXPECT_EQ(w.Recent->Files(), expected);
  EXPECT_EQ(Captions(w), (QStringList{"&1 g.nrd", "&2 e&&f.nrd", "&3 d.nrd", "&4 saved.nrd", "&5 b.nrd"}));
  EXPECT_TRUE(script.AllUsed());
  EXPECT_EQ(script.BoxTexts(), QStringList());
  CloseWindow();

  // The settings file is the program's own, in the user's configuration folder.
  EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("config/tavelia/tavelia.conf"))));

  // The next run lists the same, in both languages, the full path as the hint.
  TMainForm& again = Make();
  EXPECT_EQ(again.Recent->Files(), expected);
  for (bool english : {false, true}) {
    SCOPED_TRACE(english ? "English" : "Russian");
    if (again.LangEnglish != english) again.FlashButton4->click();
    EXPECT_EQ(Captions(again), (QStringList{"&1 g.nrd", "&2 e&&f.nrd", "&3 d.nrd", "&4 saved.nrd", "&5 b.nrd"}));
    QAction* first = again.Recent->Items().value(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->toolTip(), files[5]);
    EXPECT_EQ(first->statusTip(), (english ? QStringLiteral("Open ") : QStringLiteral("Открыть ")) + files[5]);
    EXPECT_EQ(first->shortcut(), QKeySequence(Qt::ALT | Qt::Key_1));
  }
  // The recent items come just before Exit, after a separator of their own.
  const QList<QAction*> items = again.N1->actions();
  ASSERT_GE(items.size(), 3);
  EXPECT_EQ(items.last(), again.MExit);
  EXPECT_TRUE(items[items.size() - 2]->isSeparator());
  EXPECT_EQ(items[items.size() - 3]->objectName(), QStringLiteral("MRecent5"));
  // The language is not kept: every start is in Russian.
  CloseWindow();
  EXPECT_FALSE(Make().LangEnglish);
}

// The program itself, run twice: the first run lists the declaration it was
// given in $XDG_CONFIG_HOME, where the second finds it, by its bytes when
// they are not UTF-8.
TEST_F(RecentFiles, TheProgramKeepsTheListInTheUsersConfigurationFolder) {
  const std::string folder = QFile::encodeName(QFileInfo(Dir.path()).canonicalFilePath()).toStdString();
  const std::string file = folder + "/\xD0\xE0\xE7.nrd";
  ASSERT_EQ(std::rename(QFile::encodeName(CopyOfExample()).constData(), file.c_str()), 0);
  const QString config = Path(QStringLiteral("xdg"));
  const QString settings = config + QStringLiteral("/tavelia/tavelia.conf");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess program;
  program.setProcessEnvironment(environment);
  // Through the shell: QProcess would pass the name's bytes as UTF-8.
  program.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$1/$(printf '\\320\\340\\347.nrd')\""),
                 QStringLiteral(TAVELIA_PROGRAM_PATH), QString::fromStdString(folder)});
  ASSERT_TRUE(program.waitForStarted(30000));
  // The list is written as the file opens, before the window is up.
  for (int i = 0; i < 600 && !QFileInfo::exists(settings) && program.state() == QProcess::Running; ++i)
    program.waitForFinished(50);
  EXPECT_TRUE(QFileInfo::exists(settings));
  EXPECT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(30000));

  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
  TScript script;
  TMainForm& w = Make();
  ASSERT_EQ(w.Recent->Files().size(), 1);
  EXPECT_EQ(text1251::FileName(w.Recent->Files()[0]), file);
  EXPECT_EQ(Captions(w), QStringList{QStringLiteral("&1 \\xD0\\xE0\\xE7.nrd")});
  Window.reset();
  ::unlink(file.c_str());
}

// A name that is not UTF-8 is kept by its bytes, shown with its bytes
// readable, and opened from the list again.
TEST_F(RecentFiles, ANameThatIsNotUtf8IsShownReadableAndOpensAgain) {
  const std::string file = QFile::encodeName(QFileInfo(Dir.path()).canonicalFilePath()).toStdString() +
                           "/\xC4\xE5\xEA\xEB\xE0\xF0\xE0\xF6\xE8\xFF.nrd";
  ASSERT_EQ(std::rename(QFile::encodeName(CopyOfExample()).constData(), file.c_str()), 0);
  const char* argv[] = {"tavelia", file.c_str()};
  TScript script;
  Make(text1251::Arguments(2, argv).mid(1));
  CloseWindow();
  TMainForm& w = Make();
  ASSERT_EQ(w.Recent->Files().size(), 1);
  EXPECT_EQ(text1251::FileName(w.Recent->Files()[0]), file);
  EXPECT_EQ(Captions(w), QStringList{QStringLiteral("&1 \\xC4\\xE5\\xEA\\xEB\\xE0\\xF0\\xE0\\xF6\\xE8\\xFF.nrd")});
  w.Recent->Items()[0]->trigger();
  EXPECT_EQ(script.BoxTexts(), QStringList());
  EXPECT_EQ(text1251::FileName(w.DocFileName), file);
  EXPECT_EQ(w.Decl->Person.Info.Surname, Cp("Шмидт"));
  Window.reset();
  ::unlink(file.c_str());  // QTemporaryDir would not find it by its name
}

TEST_F(RecentFiles, AMissingOneIsSaidToBeMissingAndLeavesTheList) {
  const struct {
    bool English;
    const char* Message;
  } cases[] = {{false, "Файл «%1» не найден; он убран из списка."},
               {true, "The file “%1” was not found; it was removed from the list."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.English ? "English" : "Russian");
    const QString kept = Declaration(QStringLiteral("kept.nrd"));
    const QString gone = Declaration(QStringLiteral("gone.nrd"));
    TScript script;
    TMainForm& w = Make({kept});
    Open(w, script, gone);
    ASSERT_EQ(w.Recent->Files(), (QStringList{gone, kept}));
    ASSERT_TRUE(QFile::remove(gone));
    Open(w, script, kept);
    AddIncome(w, "ООО Ромашка");  // an edit: nothing is asked, nothing is lost
    if (c.English) w.FlashButton4->click();
    ASSERT_EQ(Captions(w), (QStringList{"&1 kept.nrd", "&2 gone.nrd"}));
    w.Recent->Items()[1]->trigger();
    ASSERT_EQ(script.Of(TKind::Box).size(), 1u);
    EXPECT_EQ(script.Of(TKind::Box)[0].Text, QString::fromUtf8(c.Message).arg(gone));
    EXPECT_EQ(script.Of(TKind::Box)[0].Icon, QMessageBox::Warning);
    EXPECT_EQ(w.Recent->Files(), QStringList{kept});
    EXPECT_EQ(Captions(w), QStringList{"&1 kept.nrd"});
    EXPECT_EQ(w.Decl->Incomes30.size(), 3u) << "the declaration stays as it was";
    EXPECT_TRUE(w.HasUnsavedChanges());
    // And it stays off the list in the next run.
    Window.reset();
    EXPECT_EQ(Make().Recent->Files(), QStringList{kept});
    Window.reset();
    QSettings(QSettings::UserScope, QStringLiteral("tavelia"), QStringLiteral("tavelia")).clear();
  }
}

// Alt+1 opens the first, with the question first when there are unsaved
// changes: Cancel keeps the work, No opens it.
TEST_F(RecentFiles, AltOneOpensTheFirstAfterTheUnsavedQuestion) {
  const QString first = Declaration(QStringLiteral("first.nrd"));
  const QString second = Declaration(QStringLiteral("second.nrd"));
  TScript script;
  TMainForm& w = Make({second});
  Open(w, script, first);
  Open(w, script, second);  // now first is the second item
  Open(w, script, first);
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  ASSERT_EQ(w.Recent->Files(), (QStringList{first, second}));

  AddIncome(w, "ООО Ромашка");
  script.Press(QMessageBox::Cancel);
  QTest::keyClick(&w, Qt::Key_2, Qt::AltModifier);
  EXPECT_EQ(script.BoxTexts(), QStringList{kQuestion});
  EXPECT_EQ(w.DocFileName, first) << "cancelled: nothing opened";
  EXPECT_EQ(w.Decl->Incomes30.size(), 3u);

  script.Press(QMessageBox::No);
  QTest::keyClick(&w, Qt::Key_2, Qt::AltModifier);
  EXPECT_EQ(script.BoxTexts(), (QStringList{kQuestion, kQuestion}));
  EXPECT_EQ(w.DocFileName, second);
  EXPECT_EQ(w.Decl->Incomes30.size(), 2u);
  EXPECT_FALSE(w.isWindowModified());
  EXPECT_EQ(w.Recent->Files(), (QStringList{second, first}));

  // No changes: no question.
  QTest::keyClick(&w, Qt::Key_2, Qt::AltModifier);
  EXPECT_EQ(script.BoxTexts().size(), 2);
  EXPECT_EQ(w.DocFileName, first);
  EXPECT_TRUE(script.AllUsed());
}

// In an open File menu the digit chooses the item, as a letter chooses the others.
TEST_F(RecentFiles, TheDigitChoosesTheItemInTheOpenMenu) {
  const QString file = Declaration(QStringLiteral("menu.nrd"));
  TScript script;
  TMainForm& w = Make({file});
  w.FBCre->click();
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.N1->popup(w.mapToGlobal(QPoint(0, 0)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.N1));
  QTest::keyClick(w.N1, Qt::Key_1);
  EXPECT_EQ(w.DocFileName, file);
  EXPECT_EQ(w.Decl->Person.Info.Surname, Cp("Шмидт"));
  EXPECT_FALSE(w.N1->isVisible());
}

// What a drop brings: one local file ending in .nrd, in any case.
TEST(DroppedDeclaration, OneLocalNrdFileOnly) {
  auto urls = [](QList<QUrl> list) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(list);
    return data;
  };
  const QUrl nrd = QUrl::fromLocalFile(QStringLiteral("/home/u/Декларация.nrd"));
  const struct {
    const char* Case;
    std::unique_ptr<QMimeData> Data;
    std::optional<QString> File;
  } cases[] = {
      {"one .nrd", urls({nrd}), QStringLiteral("/home/u/Декларация.nrd")},
      {"upper case", urls({QUrl::fromLocalFile(QStringLiteral("/tmp/A.NRD"))}), QStringLiteral("/tmp/A.NRD")},
      {"bytes that are not UTF-8", urls({QUrl::fromEncoded("file:///tmp/%C4%E5%EA.nrd")}),
       text1251::FromFileName("/tmp/\xC4\xE5\xEA.nrd")},
      {"another suffix", urls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))}), std::nullopt},
      {"a suffix that only ends so", urls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.nrd.txt"))}), std::nullopt},
      {"two declarations", urls({nrd, QUrl::fromLocalFile(QStringLiteral("/tmp/b.nrd"))}), std::nullopt},
      {"not a local file", urls({QUrl(QStringLiteral("https://example.org/a.nrd"))}), std::nullopt},
      {"text only", [] {
         auto data = std::make_unique<QMimeData>();
         data->setText(QStringLiteral("/tmp/a.nrd"));
         return data;
       }(),
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    const std::optional<QString> file = DroppedDeclaration(c.Data.get());
    ASSERT_EQ(file.has_value(), c.File.has_value());
    if (file) {
      EXPECT_EQ(text1251::FileName(*file), text1251::FileName(*c.File));
    }
  }
  EXPECT_EQ(DroppedDeclaration(nullptr), std::nullopt);
}

// A drop on the window, on a box of the page too, opens the declaration as
// Open does; other drops are refused and change nothing.
TEST_F(RecentFiles, ADeclarationDroppedOnTheWindowOpensAfterTheUnsavedQuestion) {
  const QString before = Declaration(QStringLiteral("before.nrd"));
  const QString dropped = Declaration(QStringLiteral("dropped.NRD"));
  const QString text = Path(QStringLiteral("notes.txt"));
  ASSERT_TRUE(QFile::copy(ExamplePath(), text));
  TScript script;
  TMainForm& w = Make({before});
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QLineEdit* surname = Find<QLineEdit>(w.Page, "EdFam");
  ASSERT_NE(surname, nullptr);
  const QString typed = surname->text();

  // Enter, then drop; true when the drop was taken.
  auto drop = [&](QWidget* on, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    data.setText(urls.value(0).toString());  // file managers send the name as text too
    const QPoint at = on->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &enter);
    QDropEvent dropEvent(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &dropEvent);
    QApplication::processEvents();
    return enter.isAccepted() && dropEvent.isAccepted();
  };

  // Refused over a box too: a file's name is no text for it.
  for (QWidget* on : {static_cast<QWidget*>(&w), static_cast<QWidget*>(surname)})
    for (const QList<QUrl>& refused :
         {QList<QUrl>{QUrl::fromLocalFile(text)},
          QList<QUrl>{QUrl::fromLocalFile(dropped), QUrl::fromLocalFile(before)}})
      EXPECT_FALSE(drop(on, refused));
  EXPECT_EQ(script.Seen().size(), 0u);
  EXPECT_EQ(w.DocFileName, before);
  EXPECT_EQ(surname->text(), typed);

  AddIncome(w, "ООО Ромашка");
  script.Press(QMessageBox::Cancel);
  EXPECT_TRUE(drop(surname, {QUrl::fromLocalFile(dropped)}));
  EXPECT_EQ(script.BoxTexts(), QStringList{kQuestion});
  EXPECT_EQ(w.DocFileName, before) << "cancelled: nothing opened";
  EXPECT_EQ(surname->text(), typed) << "the box took nothing of the drop";
  EXPECT_EQ(w.Decl->Incomes30.size(), 3u);

  script.Press(QMessageBox::No);
  EXPECT_TRUE(drop(w.Panel2, {QUrl::fromLocalFile(dropped)}));
  EXPECT_EQ(script.BoxTexts(), (QStringList{kQuestion, kQuestion}));
  EXPECT_EQ(w.DocFileName, dropped);
  EXPECT_EQ(w.Decl->Incomes30.size(), 2u);
  EXPECT_EQ(w.Recent->Files(), (QStringList{dropped, before}));
  EXPECT_TRUE(script.AllUsed());
}

TEST_F(RecentFiles, TheWindowKeepsItsSizeAndPlaceNeverBelowItsMinimumNorOffTheScreens) {
  TScript script;
  const QSize minimum = Make().minimumSize();
  EXPECT_EQ(minimum, QSize(637, 473));
  Window->resize(700, 500);
  Window->move(20, 30);
  CloseWindow();
  TMainForm& w = Make();
  EXPECT_EQ(w.size(), QSize(700, 500));
  EXPECT_EQ(w.pos(), QPoint(20, 30));
  Window.reset();

  // Places kept by a window that had another minimum, on a screen gone
  // since, or left half past an edge.
  auto keep = [&](QSize size, QPoint at) {
    QWidget other;
    other.setMinimumSize(1, 1);
    other.resize(size);
    other.move(at);
    QSettings(QSettings::UserScope, QStringLiteral("tavelia"), QStringLiteral("tavelia"))
        .setValue(QStringLiteral("MainWindow/Geometry"), other.saveGeometry());
  };
  // Wholly on the screen, and where a window pulled back stands: at the edge
  // it had crossed, not centred.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    const char* Case;
    QSize Size;
    QPoint At;
    std::optional<QSize> Restored;  // none: as large as the screen allows
    std::function<bool(const QRect&)> Placed;
  } cases[] = {
      {"below the minimum", {300, 200}, {10, 10}, minimum, [](const QRect& f) { return f.left() == 10; }},
      {"on a screen gone since", {700, 500}, {20000, 20000}, QSize(700, 500), [](const QRect&) { return true; }},
      {"half past the right and bottom edges", {700, 500}, area.bottomRight() - QPoint(100, 50), QSize(700, 500),
       [&](const QRect& f) { return f.right() == area.right() && f.bottom() > area.bottom() - 50; }},
      {"half past the left edge", {700, 500}, area.topLeft() + QPoint(-600, 40), QSize(700, 500),
       [&](const QRect& f) { return f.left() == area.left() && f.top() > area.top(); }},
      {"larger than the screen", area.size() + QSize(2000, 1000), area.topLeft(), std::nullopt,
       [&](const QRect& f) {
         return f.topLeft() == area.topLeft() && f.width() == area.width() && f.height() > area.height() - 50;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    keep(c.Size, c.At);
    TMainForm& restored = Make();
    const QRect frame = restored.frameGeometry();
    if (c.Restored) {
      EXPECT_EQ(restored.size(), *c.Restored);
    }
    EXPECT_TRUE(area.contains(frame) && c.Placed(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    Window.reset();
  }

  // A damaged value changes nothing: the window stands centred as it always did.
  QSettings(QSettings::UserScope, QStringLiteral("tavelia"), QStringLiteral("tavelia"))
      .setValue(QStringLiteral("MainWindow/Geometry"), QByteArray("not a geometry"));
  EXPECT_EQ(Make().size(), QSize(698, 473));
}

}  // namespace
}  // namespace apptest
