// Printing against a real print system: a CUPS server of the tests' own whose
// default printer turns every job into a PDF file (scripts/print-server). The
// server keeps each job's document as the program sent it, with its text;
// the printer's PDF is what came out of the printer.
#include <map>

#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>

#include "app/AppTestSupport.h"
#include "controls/FlashButton.h"
#include "support/Poppler.h"

namespace apptest {
namespace {

const QString kHome = QStringLiteral(TAVELIA_PRINT_SERVER_HOME);

class Printing : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    if (QFile::exists(kHome + "/unavailable"))
      GTEST_SKIP() << "no print server: " << ReadAll(kHome + "/unavailable").trimmed().toStdString();
    Server = QString::fromUtf8(ReadAll(kHome + "/dir")).trimmed();
    ASSERT_FALSE(Server.isEmpty()) << "the print server is started by CTest (its fixture print_server)";
    // Before anything asks CUPS: its client library keeps the first server it was told.
    qputenv("CUPS_SERVER", QFile::encodeName(Server + "/cups.sock"));
    ASSERT_EQ(QPrinterInfo::defaultPrinterName(), QStringLiteral("TestPDF"))
        << "printing must go to the tests' server alone";
  }

  // The printer's PDF of every finished job, by job number.
  std::map<int, QString> Printed() const {
    std::map<int, QString> out;
    static const QRegularExpression number(QStringLiteral("job_(\\d+)"));
    for (const QFileInfo& f : QDir(Server + "/out").entryInfoList({"*.pdf"}, QDir::Files)) {
      const QRegularExpressionMatch m = number.match(f.fileName());
      if (m.hasMatch()) out[m.captured(1).toInt()] = f.filePath();
    }
    return out;
  }

  // The document of a job as the program sent it.
  QString Sent(int job) const { return Server + QStringLiteral("/spool/d%1-001").arg(job, 5, 10, QLatin1Char('0')); }

  static QString Lpstat(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("lpstat"), args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  // Every job the server was given, finished or not.
  static int JobsGiven() { return static_cast<int>(Lpstat({"-W", "all", "-o"}).split('\n', Qt::SkipEmptyParts).size()); }

  // The jobs printed after `before`, once `count` of them are done; a minute at most.
  std::vector<std::pair<int, QString>> WaitForJobs(const std::map<int, QString>& before, int count) {
    std::vector<std::pair<int, QString>> fresh;
    QDeadlineTimer deadline(60000);
    for (;;) {
      fresh.clear();
      for (const auto& [job, file] : Printed())
        if (!before.count(job)) fresh.emplace_back(job, file);
      const bool pending = !Lpstat({"-W", "not-completed", "-o"}).trimmed().isEmpty();
      if ((static_cast<int>(fresh.size()) >= count && !pending) || deadline.hasExpired()) break;
      QThread::msleep(50);
    }
    EXPECT_EQ(static_cast<int>(fresh.size()), count)
        << "jobs not done:\n" << Lpstat({"-W", "not-completed", "-o"}).toStdString()
        << ReadAll(Server + "/log/error_log").toStdString();
    return fresh;
  }

  QString Server;
};

// The example, and the example with three more incomes at 30 % (four sheets):
// a job per sheet, page 1 first, each one page of A4, and what each job sent
// is its sheet.
TEST_F(Printing, PrintPrintsEverySheetAsAJobOfOnePageInOrder) {
  const struct {
    int MoreIncomes;
    QStringList Sheets;  // a word of each sheet, in order
  } cases[] = {
      {0, {"НАЛОГОВАЯДЕКЛАРАЦИЯ", "ОООСеверныйветер"}},
      {3, {"НАЛОГОВАЯДЕКЛАРАЦИЯ", "ОООСеверныйветер", "Источник3", "Источник5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.MoreIncomes);
    TScript script;
    TMainForm& w = Make({CopyOfExample()});
    for (int i = 0; i < c.MoreIncomes; ++i) AddIncome(w, ("Источник " + std::to_string(i + 3)).c_str());
    const std::map<int, QString> before = Printed();
    const int given = JobsGiven();
    w.FlashButton8->click();
    EXPECT_TRUE(script.Seen().empty()) << "the example passes; no message";
    EXPECT_EQ(JobsGiven(), given + c.Sheets.size());
    const auto jobs = WaitForJobs(before, static_cast<int>(c.Sheets.size()));
    ASSERT_EQ(jobs.size(), static_cast<std::size_t>(c.Sheets.size()));
    for (std::size_t k = 0; k < jobs.size(); ++k) {
      SCOPED_TRACE(k);
      const auto& [job, printed] = jobs[k];
      EXPECT_EQ(poppler::Info(printed, "Pages"), QStringLiteral("1"));
      EXPECT_EQ(poppler::Info(printed, "Page size"), QStringLiteral("595 x 842 pts (A4)"));
      EXPECT_EQ(poppler::Info(Sent(job), "Pages"), QStringLiteral("1"));
      EXPECT_TRUE(poppler::PageLetters(Sent(job), 1).contains(c.Sheets[static_cast<qsizetype>(k)]))
          << poppler::PageText(Sent(job), 1).toStdString();
      EXPECT_TRUE(poppler::Info(Sent(job), "Title").endsWith(QStringLiteral("Шмидт Анна, лист %1").arg(k + 1)))
          << poppler::Info(Sent(job), "Title").toStdString();
    }
  }
}

// Print of a long form shows which sheet goes to the printer, modal to the
// main window; Cancel sends no further sheet. One sheet alone shows nothing.
TEST_F(Printing, PrintShowsItsProgressAndCancelSendsNoFurtherSheet) {
  TScript script;
  TMainForm& w = Make({CopyOfExample()});
  for (int i = 0; i < 38; ++i) AddIncome(w, ("Источник " + std::to_string(i + 3)).c_str());  // 21 sheets
  w.show();
  const std::map<int, QString> before = Printed();
  const int given = JobsGiven();
  TProgressWatch watch(3);
  w.FlashButton8->click();
  EXPECT_TRUE(script.Seen().empty()) << "no message after a cancel";
  const int done = watch.CancelledAt;
  ASSERT_GE(done, 3);
  ASSERT_LT(done, 21);
  EXPECT_EQ(watch.Parent, &w);
  EXPECT_GT(watch.ParentPainted, 0);
  EXPECT_EQ(watch.Modality, Qt::WindowModal);
  ASSERT_FALSE(watch.Labels.isEmpty());
  EXPECT_EQ(watch.Labels.last(), QStringLiteral("Печать бланка\nЛист %1 из 21").arg(done + 1));
  EXPECT_EQ(JobsGiven(), given + done) << "the sheets done, and no other";
  const auto jobs = WaitForJobs(before, done);
  ASSERT_EQ(jobs.size(), static_cast<std::size_t>(done));
  EXPECT_TRUE(poppler::PageLetters(Sent(jobs[2].first), 1).contains(QStringLiteral("Источник4")));

  TProgressWatch single(0);
  script.OnReport([](TRepForm& f) { f.Button2->click(); });
  w.FlashButton7->click();
  EXPECT_TRUE(single.Labels.isEmpty()) << "the report window's Print prints one sheet";
  WaitForJobs(before, done + 1);
}

TEST_F(Printing, TheReportWindowsPrintPrintsTheSheetShownAlone) {
  TScript script;
  TMainForm& w = Make({CopyOfExample()});
  const std::map<int, QString> before = Printed();
  script.OnReport([](TRepForm& f) {
    f.ButtNext->click();
    f.Button2->click();
  });
  w.FlashButton7->click();
  EXPECT_TRUE(script.AllUsed());
  EXPECT_TRUE(script.Of(TKind::Box).empty());
  const auto jobs = WaitForJobs(before, 1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(poppler::Info(jobs[0].second, "Pages"), QStringLiteral("1"));
  const QString sent = poppler::PageLetters(Sent(jobs[0].first), 1);
  EXPECT_TRUE(sent.contains(QStringLiteral("ОООСеверныйветер")));
  EXPECT_FALSE(sent.contains(QStringLiteral("НАЛОГОВАЯДЕКЛАРАЦИЯ")));
}

TEST_F(Printing, PrintOfADeclarationThatFailsTheCheckPrintsNothing) {
  TScript script;
  TMainForm& w = Make({CopyOfExample()});
  auto* surname = Find<QLineEdit>(w.Page, "EdFam");
  ASSERT_NE(surname, nullptr);
  surname->clear();
  const int given = JobsGiven();
  w.FlashButton8->click();
  ASSERT_EQ(script.Seen().size(), 1u);
  EXPECT_EQ(script.Seen()[0].Kind, TKind::Check);
  // A job is the server's as soon as Print returns; none came.
  EXPECT_EQ(JobsGiven(), given);
}

}  // namespace
}  // namespace apptest
