/*
 * Lets a parent process steer the program through environment variables and its standard streams.
 * FromEnvironment sets the delays and the dialog handler before a window exists; Control later
 * ties a line reader to the main window's event loop. Replies go out through Print, one line each,
 * so the parent can read them in step.
 */
#include "app/TestSeams.h"

#include <unistd.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include "app/MainForm.h"
#include "app/Recovery.h"
#include "app/Zast.h"
#include "ui/Dialogs.h"

namespace test_seams {
namespace {

// Line breaks inside a message become blanks, so one message stays one line. The flush matters
// because standard output to a pipe is buffered, and the parent would wait for a line still held
// here.
void Print(const QString& line) {
  QByteArray bytes = line.toUtf8();
  bytes.replace('\n', ' ');
  bytes += '\n';
  std::fwrite(bytes.data(), 1, static_cast<std::size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}

// Gives nullopt for an unset, non-numeric or negative value, and the caller then leaves the delay
// alone; 0 is accepted.
std::optional<int> Milliseconds(const char* name) {
  bool ok = false;
  const int value = qEnvironmentVariableIntValue(name, &ok);
  if (!ok || value < 0) return std::nullopt;
  return value;
}

int Answer(QDialog& dialog, std::deque<QString>& answers) {
  auto* box = qobject_cast<QMessageBox*>(&dialog);
  // A dialog that is not a message box is rejected and uses up no planned word.
  if (!box) {
    Print(QStringLiteral("dialog ") + dialog.windowTitle());
    return QDialog::Rejected;
  }
  Print(QStringLiteral("box ") + box->text());
  const QString word = answers.empty() ? QString() : answers.front();
  // The word is spent even when the box has no such button. With "yes,no" and a box holding only
  // OK, "yes" is dropped, the loop below finds OK, and the next box gets "no".
  if (!answers.empty()) answers.pop_front();
  const std::pair<const char*, QMessageBox::StandardButton> words[] = {
      {"yes", QMessageBox::Yes}, {"no", QMessageBox::No}, {"ok", QMessageBox::Ok}, {"cancel", QMessageBox::Cancel}};
  for (const auto& [w, button] : words)
    if (word == QLatin1String(w) && box->button(button)) return button;
  // Nothing planned for it: what Escape would do.
  for (auto button : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
    if (box->button(button)) return button;
  return QMessageBox::Ok;
}

}  // namespace

void FromEnvironment() {
  if (const auto ms = Milliseconds("TAVELIA_TEST_SPLASH_MS")) zast_testing::SetTimerInterval(*ms);
  if (const auto ms = Milliseconds("TAVELIA_TEST_RECOVERY_DELAY_MS")) recovery_testing::SetDelay(*ms);
  if (qEnvironmentVariableIsSet("TAVELIA_TEST_ANSWERS")) {
    // Static, since the handler uses the words long after this call; declared before the handler,
    // so destroyed after it.
    static std::deque<QString> answers;
    for (const QString& w : qEnvironmentVariable("TAVELIA_TEST_ANSWERS").split(QLatin1Char(','), Qt::SkipEmptyParts))
      answers.push_back(w.trimmed().toLower());
    static dialogs_testing::TScopedHandler handler([](QDialog& d) { return Answer(d, answers); });
  }
}

void Control(TMainForm& window) {
  if (qEnvironmentVariable("TAVELIA_TEST_CONTROL") != QLatin1String("1")) return;
  auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &window);
  // Kept between activations because a read may end in mid-line: "sta" waits here until "te" and
  // the line break arrive.
  auto pending = std::make_shared<QByteArray>();
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier, pending] {
    char buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
      // At end of input the descriptor stays readable, so an enabled notifier would fire without
      // end.
      notifier->setEnabled(false);
      return;
    }
    pending->append(buf, static_cast<int>(n));
    for (int end; (end = pending->indexOf('\n')) >= 0;) {
      const QString line = QString::fromUtf8(pending->left(end));
      pending->remove(0, end + 1);
      const QString command = line.section(QLatin1Char(' '), 0, 0);
      if (command == QLatin1String("set")) {
        // The name ends at the second blank and the rest is text: "set Edit1 a b" puts "a b" in
        // Edit1, and "set Edit1" empties it.
        if (auto* box = window.findChild<QLineEdit*>(line.section(QLatin1Char(' '), 1, 1)))
          box->setText(line.section(QLatin1Char(' '), 2));
        else
          Print(QStringLiteral("no box ") + line.section(QLatin1Char(' '), 1, 1));
      } else if (command == QLatin1String("state")) {
        Print(QStringLiteral("state %1 %2").arg(window.HasUnsavedChanges() ? 1 : 0).arg(window.windowTitle()));
      } else if (command == QLatin1String("exit")) {
        window.MExitClick();
      }
    }
  });
  // After what the start queued (the recovery offer among it).
  QTimer::singleShot(0, &window, [] { Print(QStringLiteral("ready")); });
}

}  // namespace test_seams
