// Start-up: the command line, the splash, the window's first state.
#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include "AppTestSupport.h"
#include "app/Startup.h"
#include "app/Zast.h"
#include "pages/PrsnInfFrame.h"

namespace apptest {
namespace {

// Follows the start of the program from its arguments to the first window. The argument rules are
// tested as plain functions first, TerminalAnswer for what is answered as text and CommandLineFile
// for the file to open, and then the built program is run as a process. The fixture tests make the
// main window with the same kinds of arguments and look at the declaration, title, page and
// messages it ends up with. The splash tests shorten its timer through a setting shared by the
// whole process, which they put back to -1 for whatever runs next.
const char* const kBadFormat = "Неправильный формат файла декларации, возможно он поврежден.";

TEST(CommandLine, TheFileIsTheFirstArgumentUnlessItIsMinusPInAnyCase) {
  const struct {
    QStringList Arguments;
    // No value means that nothing is to be opened; an empty name means that opening is tried and
    // fails. So {"-p"} gives an empty string, while no argument at all, or three of them, gives no
    // value.
    std::optional<QString> File;
  } cases[] = {
      {{}, std::nullopt},
      {{"a.nrd"}, QString("a.nrd")},
      {{"-P", "a.nrd"}, QString("a.nrd")},
      {{"-p", "a.nrd"}, QString("a.nrd")},
      {{"a.nrd", "-p"}, QString("a.nrd")},
      {{"a.nrd", "b.nrd"}, QString("a.nrd")},
      {{"-p"}, QString()},
      {{"-P"}, QString()},
      {{"a.nrd", "b.nrd", "c.nrd"}, std::nullopt},
      {{"-p", "a.nrd", "b.nrd"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments.join(' ').toStdString());
    // QString treats a null and an empty string as equal, so only the presence of a value
    // separates the two cases.
    EXPECT_EQ(CommandLineFile(c.Arguments), c.File);
  }
}

TEST(CommandLine, HelpAndVersionAloneAnswerOnTheTerminalAndNothingElseDoes) {
  const struct {
    std::vector<std::string> Arguments;
    const char* Begins;  // of the answer; null when the window's rule holds
  } cases[] = {
      {{"--help"}, "Тавелия: декларация 4-НДФЛ"},
      {{"--version"}, "Тавелия. 4-НДФЛ, версия " TAVELIA_VERSION},
      {{}, nullptr},
      {{"a.nrd"}, nullptr},
      {{"-p", "--help"}, nullptr},
      {{"--help", "a.nrd"}, nullptr},
      {{"--version", "--help"}, nullptr},
      {{"--HELP"}, nullptr},
      {{"-h"}, nullptr},
      {{"--help="}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Arguments));
    const std::optional<std::string> answer = TerminalAnswer(c.Arguments);
    // Compared as two truths, so a row with null fails when an answer is given just as the others
    // fail without one. The match is exact: "--HELP" and "--help=" go to the window's rule.
    ASSERT_EQ(answer.has_value(), c.Begins != nullptr);
    if (answer) {
      // rfind with position 0 can match at the start only, which makes it a test for a prefix.
      EXPECT_EQ(answer->rfind(c.Begins, 0), 0u) << *answer;
      EXPECT_EQ(answer->back(), '\n');
    }
  }
  const std::string help = TerminalAnswer({"--help"}).value();
  for (const char* line : {"tavelia [ФАЙЛ.nrd]", "tavelia -p ФАЙЛ.nrd", "tavelia --help", "tavelia --version"})
    EXPECT_NE(help.find(line), std::string::npos) << line;
}

// The program itself, with no display to open a window on: any attempt at
// one would end it with an error at once.
TEST(CommandLine, TheProgramAnswersHelpAndVersionWithoutAWindow) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  // Set explicitly, as the tests' own environment may name a platform that needs no display, and
  // then a window would open unnoticed.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  for (const char* argument : {"--help", "--version"}) {
    SCOPED_TRACE(argument);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TAVELIA_PROGRAM_PATH), {QString::fromLatin1(argument)});
    // False also when the program could not be started, so the exit codes below are read only of a
    // run that ended within 30 seconds.
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The output must equal the function's answer to the byte, so nothing else may be printed
    // before or after it.
    EXPECT_EQ(program.readAllStandardOutput().toStdString(), TerminalAnswer({argument}).value());
    EXPECT_EQ(program.readAllStandardError(), QByteArray());
  }
}

class Startup : public AppTest {};

TEST_F(Startup, TheCommandLineTable) {
  const QString file = CopyOfExample();
  const QString missing = Path("nobody.nrd");
  const struct {
    const char* Name;
    QStringList Arguments;
    bool Opened;
    QStringList Messages;
  } cases[] = {
      {"no argument", {}, false, {}},
      {"-P then a file", {"-P", file}, true, {}},
      {"a file then -p", {file, "-p"}, true, {}},
      {"a file alone", {file}, true, {}},
      {"-p alone tries the empty name", {"-p"}, false, {QString::fromUtf8(kBadFormat)}},
      {"three arguments open nothing and say nothing", {file, file, file}, false, {}},
      {"a missing file is named", {missing}, false, {QStringLiteral("Файл декларации не найден: ") + missing}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Made before the window, because the messages of a failed opening come while the window is
    // being made.
    TScript script;
    TMainForm& w = Make(c.Arguments);
    EXPECT_EQ(script.BoxTexts(), c.Messages);
    for (const TSeen& box : script.Of(TKind::Box)) {
      EXPECT_EQ(box.Title, QStringLiteral("Тавелия"));
      EXPECT_EQ(box.Icon, QMessageBox::Critical);
      EXPECT_EQ(box.Buttons, QMessageBox::Ok);
    }
    ASSERT_NE(w.Decl, nullptr);
    // A file that is not opened still leaves a declaration, with an empty surname.
    EXPECT_EQ(w.Decl->Person.Info.Surname, c.Opened ? Cp("Шмидт") : std::string());
    EXPECT_NE(dynamic_cast<TFrPrsnInf*>(w.Page), nullptr);
    EXPECT_EQ(w.Page->parentWidget(), w.PnlFRCNT);
    EXPECT_FALSE(w.LangEnglish);
    EXPECT_FALSE(w.isWindowModified());
    // Checks both directions: the name is in the title when the file was opened and absent when it
    // was not.
    EXPECT_EQ(w.windowTitle().contains("schmidt.nrd"), c.Opened);
    EXPECT_FALSE(QFileInfo::exists(missing)) << "nothing is created for a missing file";
    // Ends this round's window while its script still exists, so the next round starts without it;
    // w must not be used after this.
    Window.reset();
  }
}

TEST_F(Startup, AFileThatIsNotADeclarationLeavesAnEmptyOne) {
  // A file that exists but holds 200 letters x, so it is the reading that fails and not the search
  // for the file.
  const QString bad = Path("bad.nrd");
  {
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(200, 'x'));
  }
  TScript script;
  TMainForm& w = Make({bad});
  EXPECT_EQ(script.BoxTexts(), QStringList{QString::fromUtf8(kBadFormat)});
  EXPECT_EQ(w.Decl->Person.Info.Surname, std::string());
  EXPECT_FALSE(w.windowTitle().contains("bad.nrd"));
  // The rejected file must keep its content.
  EXPECT_EQ(ReadAll(bad), QByteArray(200, 'x'));
}

TEST_F(Startup, TheSplashStaysUntilTheMainWindowIsMadeAndThenGoes) {
  // With 0 the splash does not hold up the test for its usual three seconds.
  zast_testing::SetTimerInterval(0);
  bool splashUp = false;
  // The message of a command-line failure comes while the splash is still shown.
  dialogs_testing::TScopedHandler h([&](QDialog& d) {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<TZastFrm*>(top) && top->isVisible()) splashUp = true;
    // The message box is answered with OK so that the start can go on; any other dialog would be
    // turned away.
    return qobject_cast<QMessageBox*>(&d) ? int(QMessageBox::Ok) : int(QDialog::Rejected);
  });
  std::unique_ptr<TMainForm> w = StartProgram({Path("missing.nrd")});
  zast_testing::SetTimerInterval(-1);
  EXPECT_TRUE(splashUp);
  EXPECT_TRUE(w->isVisible());
  // Hidden ones are counted too, so the splash has to be destroyed and not just hidden.
  for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TZastFrm*>(top), nullptr);
}

TEST(Splash, WaitsThreeSecondsForOneTickOfItsTimer) {
  {
    // In a block of its own, so the splash with the usual interval is gone before the shortened
    // one is made.
    TZastFrm splash;
    EXPECT_EQ(splash.size(), QSize(400, 300));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash.Timer1->interval(), 3000);
    EXPECT_TRUE(splash.Timer1->isActive());
  }
  // The same wait, shortened: one tick ends it and stops the timer.
  zast_testing::SetTimerInterval(1);
  TZastFrm splash;
  // Can be put back at once: the timer already runs after construction, with the interval it was
  // given there.
  zast_testing::SetTimerInterval(-1);
  splash.WaitForTimer();
  EXPECT_TRUE(splash.TimerTicked());
  EXPECT_FALSE(splash.Timer1->isActive());
  splash.WaitForTimer();  // returns at once after the tick
}

TEST_F(Startup, TheWindowDoesNotShrinkBelowItsMinimum) {
  TScript script;
  TMainForm& w = Make();
  EXPECT_EQ(w.size(), QSize(698, 473));
  w.show();
  // One size too narrow, one too low, one both. Width and height are held separately: 300 x 600
  // becomes 637 x 600, 800 x 200 becomes 800 x 473, and 10 x 10 becomes 637 x 473.
  for (const QSize asked : {QSize(300, 600), QSize(800, 200), QSize(10, 10)}) {
    w.resize(asked);
    EXPECT_EQ(w.width(), std::max(asked.width(), 637));
    EXPECT_EQ(w.height(), std::max(asked.height(), 473));
  }
}

}  // namespace
}  // namespace apptest
