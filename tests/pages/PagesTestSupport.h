#pragma once
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

#include "system/Clock.h"
#include "qtsupport/ProgramFiles.h"
#include "qtsupport/Text1251.h"
#include "model/DeclClass.h"
#include "pages/PickForm.h"
#include "ui/Dialogs.h"

// Readable failures for Qt's texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace pages_test {

// Windows-1251 bytes of a UTF-8 text, as the declaration keeps them.
inline std::string Cp(const char* utf8) {
  auto bytes = text1251::To1251(QString::fromUtf8(utf8));
  EXPECT_TRUE(bytes.has_value()) << utf8;
  return bytes.value_or(std::string());
}

// One row of a language table.
struct TLabelText {
  const char* Name;
  const char* Russian;
  const char* English;
};

// Every label of the table shows its text of the language, and the box it
// labels is named after it for a screen reader (`except`: labels that share a box).
inline void ExpectLabels(const QWidget& window, std::initializer_list<TLabelText> table, bool english,
                         std::initializer_list<const char*> except = {}) {
  for (const TLabelText& row : table) {
    auto* label = window.findChild<QLabel*>(QString::fromLatin1(row.Name));
    ASSERT_NE(label, nullptr) << row.Name;
    EXPECT_EQ(label->text(), QString::fromUtf8(english ? row.English : row.Russian)) << row.Name;
    if (!label->buddy() || std::find_if(except.begin(), except.end(), [&](const char* n) { return label->objectName() == n; }) != except.end())
      continue;
    EXPECT_EQ(label->buddy()->accessibleName(), label->text()) << row.Name;
  }
}

// Answers the modal dialogs in turn, as a user would; a dialog nobody
// expected fails the test and is cancelled.
class TDialogScript {
public:
  using TStep = std::function<int(QDialog&)>;

  explicit TDialogScript(std::vector<TStep> steps = {})
      : FSteps(steps.begin(), steps.end()), FHandler([this](QDialog& d) { return Next(d); }) {}
  ~TDialogScript() { EXPECT_TRUE(FSteps.empty()) << FSteps.size() << " dialog(s) expected but never shown"; }

  void Then(TStep step) { FSteps.push_back(std::move(step)); }
  // Message boxes seen, in order.
  const std::vector<QString>& Messages() const { return FMessages; }

private:
  int Next(QDialog& d) {
    if (auto* box = qobject_cast<QMessageBox*>(&d)) FMessages.push_back(box->text());
    if (FSteps.empty()) {
      ADD_FAILURE() << "unexpected dialog " << d.metaObject()->className() << " "
                    << (qobject_cast<QMessageBox*>(&d) ? qobject_cast<QMessageBox*>(&d)->text().toStdString() : "");
      return QDialog::Rejected;
    }
    TStep step = std::move(FSteps.front());
    FSteps.pop_front();
    return step(d);
  }

  std::deque<TStep> FSteps;
  std::vector<QString> FMessages;
  dialogs_testing::TScopedHandler FHandler;
};

// Steps for pick lists.
inline TDialogScript::TStep PickLine(int position) {
  return [position](QDialog& d) {
    auto* form = dynamic_cast<TPickForm*>(&d);
    EXPECT_NE(form, nullptr) << d.metaObject()->className();
    if (!form) return int(QDialog::Rejected);
    EXPECT_FALSE(form->SelectedLine().has_value()) << "a line is selected before the user picks one";
    form->SelectLine(position);
    return int(QDialog::Accepted);
  };
}
inline TDialogScript::TStep OkWithoutSelection() {
  return [](QDialog&) { return int(QDialog::Accepted); };
}
inline TDialogScript::TStep Cancel() {
  return [](QDialog&) { return int(QDialog::Rejected); };
}
// A message box: OK.
inline TDialogScript::TStep AcknowledgeMessage() {
  return [](QDialog& d) {
    EXPECT_NE(qobject_cast<QMessageBox*>(&d), nullptr) << d.metaObject()->className();
    return int(QMessageBox::Ok);
  };
}

// The program's data folder in a temporary folder, with the clock at a fixed day.
class TPagesTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FData.isValid());
    program_files_testing::SetDataDir(FData.path());
    clock_source_testing::SetClock([] { return TDateTime{TDate{2004, 6, 15}, 10, 0, 0}; });
    for (const char* name : {"Sourse2.r5r", "Sourse3.r5r"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(TAVELIA_PAGES_DATA "/") + name, DataPath(name)));
  }
  void TearDown() override {
    program_files_testing::SetDataDir(QString());
    clock_source_testing::SetClock({});
  }
  QString DataPath(const char* name) const { return QDir(FData.path()).filePath(QString::fromLatin1(name)); }
  void WriteData(const char* name, const QByteArray& bytes) const {
    QFile::remove(DataPath(name));
    QFile f(DataPath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
  }

  QTemporaryDir FData;
  TDeclClass FDeclObject;
  TDeclClass* FDecl = &FDeclObject;
};

}  // namespace pages_test
