#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "app/ErrorForm.h"
#include "app/MainForm.h"
#include "app/RepForm.h"
#include "system/Clock.h"
#include "qtsupport/ProgramFiles.h"
#include "model/Codepage.h"
#include "model/DeclClass.h"
#include "model/Money.h"
#include "storage/LoadDeclaration.h"
#include "pages/FrameBase.h"
#include "ui/Dialogs.h"

namespace apptest {

// A UTF-8 literal as the declaration keeps it.
inline std::string Cp(const char* utf8) { return codepage::Utf8ToCp1251(utf8).value(); }

inline QString ExamplePath() { return QStringLiteral(TAVELIA_EXAMPLES "/schmidt.nrd"); }

enum class TKind { Box, File, Check, Report, Other };

inline TKind KindOf(QDialog& d) {
  if (qobject_cast<QMessageBox*>(&d)) return TKind::Box;
  if (qobject_cast<QFileDialog*>(&d)) return TKind::File;
  if (qobject_cast<TErrForm*>(&d)) return TKind::Check;
  if (qobject_cast<TRepForm*>(&d)) return TKind::Report;
  return TKind::Other;
}

// One dialog as the test saw it.
struct TSeen {
  TKind Kind = TKind::Other;
  QString Title;
  QString Text;  // message boxes: the text; check window: its lines joined by '\n'
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons Buttons;
  QStringList ButtonTexts;  // message boxes: the buttons' words, in the order Ok, Yes, No, Cancel
  bool Save = false;  // file dialogs: a save dialog
  QString Filter;     // file dialogs: the name filters, and the suffix added to a bare name
  QString Suffix;
  QString Proposed;   // file dialogs: the file the dialog starts with selected
};

// Answers every modal dialog of the program in the order a test expects:
// each planned step takes the next dialog; with no step left a message box
// gets OK, a file dialog is cancelled and a window closes with OK.
class TScript {
public:
  TScript() : FHandler([this](QDialog& d) { return Handle(d); }) {}

  // The next message box: press this button.
  void Press(QMessageBox::StandardButton button) {
    FSteps.push_back({TKind::Box, [button](QDialog&) { return int(button); }});
  }
  // The next file dialog: choose this file.
  void Choose(const QString& path) {
    FSteps.push_back({TKind::File, [path](QDialog& d) {
                        static_cast<QFileDialog&>(d).selectFile(path);
                        return int(QDialog::Accepted);
                      }});
  }
  void CancelFile() {
    FSteps.push_back({TKind::File, [](QDialog&) { return int(QDialog::Rejected); }});
  }
  // The next check window: do this with it, then close it as it says.
  void OnCheck(std::function<void(TErrForm&)> act) {
    FSteps.push_back({TKind::Check, [act](QDialog& d) {
                        auto& form = static_cast<TErrForm&>(d);
                        act(form);
                        return form.result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
                      }});
  }
  // The next report window: shown as running it modally shows it, then this
  // is done with it; it is closed after unless the test closed it.
  void OnReport(std::function<void(TRepForm&)> act) {
    FSteps.push_back({TKind::Report, [act](QDialog& d) {
                        auto& form = static_cast<TRepForm&>(d);
                        form.show();
                        act(form);
                        if (form.isVisible()) form.reject();
                        return form.result();
                      }});
  }
  void OnOther(std::function<int(QDialog&)> act) { FSteps.push_back({TKind::Other, std::move(act)}); }

  const std::vector<TSeen>& Seen() const { return FSeen; }
  std::vector<TSeen> Of(TKind kind) const {
    std::vector<TSeen> out;
    for (const TSeen& s : FSeen)
      if (s.Kind == kind) out.push_back(s);
    return out;
  }
  QStringList BoxTexts() const {
    QStringList out;
    for (const TSeen& s : Of(TKind::Box)) out << s.Text;
    return out;
  }
  bool AllUsed() const { return FSteps.empty(); }

private:
  struct TStep {
    TKind Kind;
    std::function<int(QDialog&)> Act;
  };

  int Handle(QDialog& d) {
    TSeen seen;
    seen.Kind = KindOf(d);
    seen.Title = d.windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(&d)) {
      seen.Text = box->text();
      seen.Icon = box->icon();
      seen.Buttons = box->standardButtons();
      for (auto b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
        if (QAbstractButton* button = box->button(b)) seen.ButtonTexts << button->text();
    } else if (auto* file = qobject_cast<QFileDialog*>(&d)) {
      seen.Save = file->acceptMode() == QFileDialog::AcceptSave;
      seen.Filter = file->nameFilters().join(QLatin1Char(';'));
      seen.Suffix = file->defaultSuffix();
      if (!file->selectedFiles().isEmpty()) seen.Proposed = file->selectedFiles().first();
    } else if (auto* form = qobject_cast<TErrForm*>(&d)) {
      seen.Text = form->Memo1->toPlainText();
    }
    FSeen.push_back(seen);
    if (!FSteps.empty()) {
      TStep step = FSteps.front();
      FSteps.pop_front();
      if (step.Kind == seen.Kind) return step.Act(d);
      ADD_FAILURE() << "a dialog of another kind came than the test planned: " << seen.Text.toStdString();
    }
    switch (seen.Kind) {
      case TKind::Box:
        return int(QMessageBox::Ok);
      case TKind::File:
        return int(QDialog::Rejected);
      default:
        return int(QDialog::Accepted);
    }
  }

  std::deque<TStep> FSteps;
  std::vector<TSeen> FSeen;
  dialogs_testing::TScopedHandler FHandler;
};

// A fresh program state for each test: its own data and export folders, a
// fixed clock, and a main window made when the test asks for it.
class AppTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    QDir(Dir.path()).mkpath(QStringLiteral("data"));
    QDir(Dir.path()).mkpath(QStringLiteral("documents"));
    // The program's settings (recent declarations, the window's place) in
    // the test's own folder: none from the user's runs, nothing left for the next test.
    QDir(Dir.path()).mkpath(QStringLiteral("config"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Path(QStringLiteral("config")));
    program_files_testing::SetDataDir(Path(QStringLiteral("data")));
    program_files_testing::SetDocumentsDir(Path(QStringLiteral("documents")));
    clock_source_testing::SetClock([] { return TDateTime{TDate{2004, 6, 15}, 10, 30, 5}; });
  }
  void TearDown() override {
    Window.reset();
    program_files_testing::SetDataDir(QString());
    program_files_testing::SetDocumentsDir(QString());
    clock_source_testing::SetClock({});
  }

  QString Path(const QString& name) const { return QDir(Dir.path()).filePath(name); }

  TMainForm& Make(const QStringList& arguments = {}) {
    Window = std::make_unique<TMainForm>(arguments);
    return *Window;
  }

  // A copy of the example declaration in the test's folder.
  QString CopyOfExample(const QString& name = QStringLiteral("schmidt.nrd")) const {
    const QString path = Path(name);
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(ExamplePath(), path));
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
  }

  static QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir Dir;
  std::unique_ptr<TMainForm> Window;
};

// Types text as key presses; QTest's own helper knows ASCII keys only.
inline void TypeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
}

// An edit the declaration holds itself, as the incomes page's dialogs make
// it (and say so): no page writes it back over.
inline void AddIncome(TMainForm& w, const char* source) {
  TDeclClass& decl = *w.Decl;
  TPercent& income = decl.Income30(decl.AddIncome30(Cp(source)));
  income.Code = 2000;
  income.Rate = Money::Parse("30").value();
  emit w.Page->DeclChanged();
}

// The source names of the 30 % incomes in a declaration file, or "<unreadable>".
inline QStringList IncomesIn(const QString& path);

template <class T>
T* Find(QWidget* in, const char* name) {
  return in ? in->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// The progress dialog of long work, as a user meets it: looked for from a
// zero-time timer as the modal window in front, its texts noted, the window
// under it asked to paint, and Cancel (or Escape) pressed once it has counted at least
// `cancelAt` sheets done (0: never) and that paint has come. The dialog shows
// at once for the time of the watch.
class TProgressWatch : public QObject {
public:
  explicit TProgressWatch(int cancelAt, bool byEscape = false) {
    rep_form_testing::SetProgressDelay(0);
    FTimer.setInterval(0);
    QObject::connect(&FTimer, &QTimer::timeout, [this, cancelAt, byEscape] {
      auto* d = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible()) return;
      if (!FWatched && d->parentWidget()) {
        FWatched = d->parentWidget();
        FWatched->installEventFilter(this);
        FWatched->update();
      }
      Parent = d->parentWidget();
      Title = d->windowTitle();
      Modality = d->windowModality();
      if (auto* cancel = d->findChild<QPushButton*>()) CancelText = cancel->text();
      if (Labels.isEmpty() || Labels.last() != d->labelText()) Labels << d->labelText();
      if (cancelAt > 0 && CancelledAt < 0 && d->value() >= cancelAt && ParentPainted > 0) {
        CancelledAt = d->value();
        if (byEscape) {
          QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
          QApplication::sendEvent(d, &escape);
        } else if (auto* cancel = d->findChild<QPushButton*>()) {
          cancel->click();
        }
      }
    });
    FTimer.start();
  }
  ~TProgressWatch() override {
    rep_form_testing::SetProgressDelay(-1);
    if (FWatched) FWatched->removeEventFilter(this);
  }
  TProgressWatch(const TProgressWatch&) = delete;
  TProgressWatch& operator=(const TProgressWatch&) = delete;

  QStringList Labels;  // every label shown, in turn
  QString Title, CancelText;
  QWidget* Parent = nullptr;  // only to compare: it may be gone
  Qt::WindowModality Modality = Qt::NonModal;
  int CancelledAt = -1;   // sheets done when Cancel was pressed
  int ParentPainted = 0;  // paints of the window under the dialog while it was up

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == FWatched && event->type() == QEvent::Paint &&
        qobject_cast<QProgressDialog*>(QApplication::activeModalWidget()))
      ++ParentPainted;
    return false;
  }

private:
  QTimer FTimer;
  QPointer<QWidget> FWatched;
};

inline QStringList IncomesIn(const QString& path) {
  TDeclClass d;
  if (!LoadDeclaration(d, path.toStdString()).Ok()) return {QStringLiteral("<unreadable>")};
  QStringList out;
  for (std::size_t i = 0; i < d.Incomes30.size(); ++i)
    out << QString::fromStdString(codepage::Cp1251ToUtf8(d.Incomes30.SourceName(i)));
  return out;
}

}  // namespace apptest
