// The program's start with its recovery copies, run by tests as a child
// process that they kill: the window over the command line, the copies
// started and the offer queued exactly as the program's main does.
//   recovery_child [--delay MS] [--answers yes,no,...] [--english] [--show] [-- ARGS...]
// Every message box is printed on standard output as "box <text>" and
// "buttons <words>", and answered by the next word of --answers (with none
// left, what Escape gives), unless --show shows it as the program does (for
// pictures). --english switches the language before the offer. Commands on
// standard input, one a line:
//   type <box> <text>   the text typed into the box (by its object name)
//   value <box>         prints "value <text>"
//   state               prints "state <1 when unsaved, else 0>" and "proposed <Save's name>"
//   exit                the Exit command
// "ready" is printed once the start and its offer are over.
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include "app/MainForm.h"
#include "app/Recovery.h"
#include "app/Startup.h"
#include "app/Zast.h"
#include "qtsupport/ProgramFiles.h"
#include "controls/FlashButton.h"
#include "ui/Dialogs.h"

namespace {

void Print(const QString& line) {
  QByteArray bytes = line.toUtf8();
  bytes.replace('\n', ' ');
  bytes += '\n';
  std::fwrite(bytes.data(), 1, static_cast<std::size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}

int Answer(QDialog& dialog, std::deque<QString>& answers) {
  auto* box = qobject_cast<QMessageBox*>(&dialog);
  if (!box) {
    Print(QStringLiteral("dialog ") + dialog.windowTitle());
    return QDialog::Rejected;
  }
  Print(QStringLiteral("box ") + box->text());
  QStringList words;
  for (QAbstractButton* b : box->buttons()) words << b->text();
  Print(QStringLiteral("buttons ") + words.join(QLatin1Char(' ')));
  const QString word = answers.empty() ? QString() : answers.front();
  if (!answers.empty()) answers.pop_front();
  const std::pair<const char*, QMessageBox::StandardButton> named[] = {
      {"yes", QMessageBox::Yes}, {"no", QMessageBox::No}, {"ok", QMessageBox::Ok}, {"cancel", QMessageBox::Cancel}};
  for (const auto& [w, button] : named)
    if (word == QLatin1String(w) && box->button(button)) return button;
  for (auto button : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
    if (box->button(button)) return button;
  return QMessageBox::Ok;
}

void Type(QLineEdit* box, const QString& text) {
  box->setFocus();
  box->selectAll();
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(box, &press);
    QApplication::sendEvent(box, &release);
  }
}

void Command(TMainForm& window, const QString& line) {
  const QString command = line.section(QLatin1Char(' '), 0, 0);
  const QString name = line.section(QLatin1Char(' '), 1, 1);
  auto* box = window.findChild<QLineEdit*>(name);
  if (command == QLatin1String("type") || command == QLatin1String("value")) {
    if (!box) return Print(QStringLiteral("no box ") + name);
    if (command == QLatin1String("type")) Type(box, line.section(QLatin1Char(' '), 2));
    else Print(QStringLiteral("value ") + box->text());
  } else if (command == QLatin1String("state")) {
    Print(QStringLiteral("state %1").arg(window.HasUnsavedChanges() ? 1 : 0));
    Print(QStringLiteral("proposed ") + window.ProposedSaveName());
  } else if (command == QLatin1String("exit")) {
    window.MExitClick();
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tavelia"));
  QStringList args = app.arguments().mid(1);
  int delay = 200;
  bool english = false, show = false;
  std::deque<QString> answers;
  while (!args.isEmpty()) {
    const QString a = args.takeFirst();
    if (a == QLatin1String("--delay") && !args.isEmpty()) delay = args.takeFirst().toInt();
    else if (a == QLatin1String("--answers") && !args.isEmpty())
      for (const QString& w : args.takeFirst().split(QLatin1Char(','), Qt::SkipEmptyParts)) answers.push_back(w);
    else if (a == QLatin1String("--english")) english = true;
    else if (a == QLatin1String("--show")) show = true;
    else if (a == QLatin1String("--")) break;
    else return std::fprintf(stderr, "recovery_child: unknown argument\n"), 2;
  }
  program_files_testing::SetDataDir(QStringLiteral(TAVELIA_PROGRAM_DIR));
  zast_testing::SetTimerInterval(0);
  recovery_testing::SetDelay(delay);
  std::unique_ptr<dialogs_testing::TScopedHandler> handler;
  if (!show) handler = std::make_unique<dialogs_testing::TScopedHandler>([&answers](QDialog& d) { return Answer(d, answers); });

  const std::unique_ptr<TMainForm> window = StartProgram(args);
  if (english) window->FlashButton4->click();
  // As the program's main does.
  window->StartRecovery();
  QTimer::singleShot(0, window.get(), [w = window.get()] { w->OfferRecovery(); });

  auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, window.get());
  QByteArray pending;
  QObject::connect(notifier, &QSocketNotifier::activated, window.get(), [&] {
    char buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) return notifier->setEnabled(false);
    pending.append(buf, static_cast<int>(n));
    for (int end; (end = pending.indexOf('\n')) >= 0;) {
      const QString line = QString::fromUtf8(pending.left(end));
      pending.remove(0, end + 1);
      Command(*window, line);
    }
  });
  // After the offer, which was queued first.
  QTimer::singleShot(0, window.get(), [] { Print(QStringLiteral("ready")); });
  return QApplication::exec();
}
