/*
 * Builds the program's message boxes and file dialogs and passes each one to RunModal, which
 * either executes it or gives it to an installed test handler. The handler is a single static
 * shared by the whole program, and an empty one means normal running. A scoped handler swaps
 * itself in and puts the previous one back when it is destroyed. File names pass through text1251
 * on the way out of a dialog, so that callers get a name that leads back to the file's own bytes.
 */
#include "ui/Dialogs.h"

#include <sys/stat.h>

#include <QAbstractButton>
#include <QDialog>
#include <QFileInfo>
#include <QPointer>

#include "qtsupport/Text1251.h"
#include "ui/Translations.h"

namespace {

// Created at the first call, so it can be used whatever order the static objects of the program
// are set up in.
dialogs_testing::THandler& Handler() {
  static dialogs_testing::THandler handler;
  return handler;
}

// Qt's own file dialog, so that it speaks the program's language and tests can answer it.
void Prepare(QFileDialog& d, const dialogs::TFileDialogOptions& o) {
  // Comes first because Qt wants this option set before other properties are changed. The folder
  // is likewise set before the name, as a name without a path is taken relative to the current
  // folder.
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setWindowTitle(o.Title);
  if (!o.Filter.isEmpty()) d.setNameFilter(o.Filter);
  if (!o.DefaultSuffix.isEmpty()) d.setDefaultSuffix(o.DefaultSuffix);
  if (!o.Folder.isEmpty()) d.setDirectory(o.Folder);
  if (!o.Name.isEmpty()) d.selectFile(o.Name);
}

// The buttons' own words, so that a box never mixes two languages whatever
// catalogue Qt has loaded.
void NameButtons(QMessageBox& box, bool english) {
  struct TName {
    QMessageBox::StandardButton Button;
    const char* Russian;
    const char* English;
  };
  static const TName kNames[] = {
      {QMessageBox::Ok, "OK", "OK"},
      {QMessageBox::Yes, "&Да", "&Yes"},
      {QMessageBox::No, "&Нет", "&No"},
      {QMessageBox::Cancel, "Отмена", "Cancel"},
      {QMessageBox::Close, "Закрыть", "Close"},
  };
  // A box has only some of these buttons; button() gives null for the others, and they are passed
  // over. A standard button outside the table would keep Qt's own text.
  for (const TName& n : kNames)
    if (QAbstractButton* b = box.button(n.Button)) b->setText(QString::fromUtf8(english ? n.English : n.Russian));
}

// The name as the file's own bytes, even where the dialog showed some as U+FFFD.
QString Chosen(QFileDialog& d, int result) {
  if (result != QDialog::Accepted) return QString();
  const QStringList files = d.selectedFiles();
  return files.isEmpty() ? QString() : text1251::FromShownPath(files.first());
}

// Any failure of stat counts as absent, not just a missing file. A folder of that name counts as
// existing.
bool Exists(const QString& name) {
  struct stat st;
  return ::stat(text1251::FileName(name).c_str(), &st) == 0;
}

}  // namespace

namespace dialogs {

int RunModal(QDialog& dialog) {
  if (Handler()) return Handler()(dialog);
  return dialog.exec();
}

QMessageBox::StandardButton Message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton, TButtons language) {
  QMessageBox box(icon, title, text, buttons, parent);
  // NoButton leaves the choice of default to Qt.
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  // Needs the finished box, since it renames buttons that already exist. English appears only when
  // the caller left the language to the interface and the interface is English.
  NameButtons(box, language == TButtons::Interface && ui::QtLanguageEnglish());
  const int result = RunModal(box);
  return static_cast<QMessageBox::StandardButton>(result);
}

void Error(QWidget* parent, const QString& text) {
  Message(parent, QMessageBox::Critical, QStringLiteral("Тавелия"), text, QMessageBox::Ok, QMessageBox::NoButton,
          TButtons::Russian);
}

QString OpenFileName(QWidget* parent, const TFileDialogOptions& options) {
  QFileDialog d(parent);
  Prepare(d, options);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  // Also accepts a typed name that does not exist, so the caller has to deal with a file that
  // cannot be opened.
  d.setFileMode(QFileDialog::AnyFile);
  return Chosen(d, RunModal(d));
}

QString SaveFileName(QWidget* parent, const TFileDialogOptions& options) {
  // A copy, because a refused name is written into it for the next round.
  TFileDialogOptions o = options;
  for (;;) {
    QFileDialog d(parent);
    Prepare(d, o);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    // The question comes from here, through RunModal, rather than from inside the dialog.
    d.setOption(QFileDialog::DontConfirmOverwrite);
    const QString name = Chosen(d, RunModal(d));
    // Empty means cancelled; that and a name not yet in use both return without a question.
    if (name.isEmpty() || !Exists(name)) return name;
    const QString question = ui::QtLanguageEnglish() ? QStringLiteral("The file “%1” already exists.\nReplace it?")
                                       : QStringLiteral("Файл «%1» уже существует.\nЗаменить его?");
    // No is the default, so pressing Enter without reading keeps the existing file.
    const auto answer = Message(parent, QMessageBox::Warning, QStringLiteral("Тавелия"),
                                question.arg(text1251::Readable(QFileInfo(name).fileName())),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) return name;
    // Back to the dialog, at the name that was refused.
    o.Folder = QFileInfo(name).absolutePath();
    // After No to /tmp/a.nrd the next dialog opens in /tmp with a.nrd proposed.
    o.Name = QFileInfo(name).fileName();
  }
}

}  // namespace dialogs

namespace dialogs_testing {
// The old handler is moved out before the body stores the new one; the other way round it would be
// lost. Nested handlers must end in reverse order, as scopes do, for each to restore the right
// one.
TScopedHandler::TScopedHandler(THandler handler) : FPrevious(std::move(Handler())) { Handler() = std::move(handler); }
TScopedHandler::~TScopedHandler() { Handler() = std::move(FPrevious); }
}  // namespace dialogs_testing
