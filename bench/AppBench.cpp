// The main window: how soon it is ready with a declaration open, what a page
// switch costs, and what one keystroke costs over a large declaration. Runs on
// the offscreen platform unless told otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <string>

#include "app/MainForm.h"
#include "app/Recovery.h"
#include "app/Startup.h"
#include "app/Zast.h"
#include "BenchSupport.h"
#include "controls/FlashButton.h"
#include "model/DeclClass.h"
#include "storage/DeclFile.h"

namespace {

QStringList Example() { return {QStringLiteral(TAVELIA_EXAMPLE)}; }

// Made, shown and painted: what the user sees as ready.
void ShowAndPaint(TMainForm& w) {
  w.show();
  (void)QTest::qWaitForWindowExposed(&w);
  w.repaint();
  QApplication::processEvents();
}

void BM_CreateMainWindow(benchmark::State& state) {
  for (auto _ : state) {
    TMainForm w(Example());
    ShowAndPaint(w);
    benchmark::DoNotOptimize(w.Decl);
  }
}
BENCHMARK(BM_CreateMainWindow)->Unit(benchmark::kMillisecond);

void BM_SwitchPages(benchmark::State& state) {
  TMainForm w(Example());
  ShowAndPaint(w);
  TFlashButton* const column[] = {w.FlashButton2, w.FlashButton3, w.FlashButton1};
  for (auto _ : state)
    for (TFlashButton* b : column) {
      b->click();
      w.repaint();
    }
  state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_SwitchPages)->Unit(benchmark::kMillisecond);

// One keystroke in the surname box of a declaration of range(0) incomes, with
// the title's unsaved-changes mark brought up to date after it, as the event
// loop does: a letter, then Backspace, in turn.
void BM_KeystrokeInSurname(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string file = dir.filePath(QStringLiteral("large.nrd")).toStdString();
  {
    TDeclClass d;
    d.Person.Info.Surname = "\xd8\xec\xe8\xe4\xf2";  // Шмидт
    for (int i = 0; i < state.range(0); ++i) {
      TPercent& e = d.Income30(d.AddIncome30("\xce\xce\xce \xd0\xee\xec\xe0\xf8\xea\xe0 " + std::to_string(i)));  // ООО Ромашка N
      e.Code = 2000;
      e.Rate = Money::FromRoubles(30);
      e.Amount = Money::FromUnits(1234567 + i * 10000LL);
      e.TaxWithheld = Money::FromRoubles(300);
    }
    SaveDeclaration(d, file);
  }
  TMainForm w({QString::fromStdString(file)});
  ShowAndPaint(w);
  auto* surname = w.findChild<QLineEdit*>(QStringLiteral("EdFam"));
  if (!surname) {
    state.SkipWithError("no surname box");
    return;
  }
  surname->setFocus();
  surname->end(false);
  bool letter = true;
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, letter ? Qt::Key_unknown : Qt::Key_Backspace, Qt::NoModifier,
                    letter ? QStringLiteral("\u0430") : QString());
    QApplication::sendEvent(surname, &press);
    QApplication::processEvents();  // the title's mark
    letter = !letter;
  }
  // An even count of keystrokes leaves the surname as saved, and the mark off.
  if (w.isWindowModified() == letter) state.SkipWithError("the mark does not follow the keystrokes");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeystrokeInSurname)->Arg(3)->Arg(65535)->Unit(benchmark::kMicrosecond);

// Opening the largest declaration a file can hold (65 535 incomes), as the
// command line does: a main window made with it loaded, the taxpayer page
// shown and painted.
void BM_OpenLargest(benchmark::State& state) {
  static TempFolder folder;
  static const QString path = [] {
    const std::string file = folder.File("largest.nrd");
    TDeclClass d;
    AddTypedIncomes(d, 65535, 10);
    SaveDeclaration(d, file);
    return QString::fromStdString(file);
  }();
  for (auto _ : state) {
    auto w = std::make_unique<TMainForm>(QStringList{path});
    ShowAndPaint(*w);
    benchmark::DoNotOptimize(w->Decl);
    // Closing it is a moment of its own.
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenLargest)->Unit(benchmark::kMillisecond);

// The copy of unsaved work written once the changes stop (into the state
// folder, through the atomic save, flushed to disk): the pause it makes in the
// window, for the example and for the largest declaration.
void BM_WriteRecoveryCopy(benchmark::State& state) {
  static TempFolder folder;
  QString path = QStringLiteral(TAVELIA_EXAMPLE);
  if (state.range(0) > 3) {
    const std::string file = folder.File("largest-copy.nrd");
    TDeclClass d;
    AddTypedIncomes(d, static_cast<int>(state.range(0)), 10);
    SaveDeclaration(d, file);
    path = QString::fromStdString(file);
  }
  TMainForm w({path});
  w.StartRecovery(QString::fromStdString(folder.File("state")));
  if (!w.Recovery()) {
    state.SkipWithError("no recovery folder");
    return;
  }
  for (auto _ : state)
    if (!w.Recovery()->WriteNow()) state.SkipWithError("the copy was not written");
}
BENCHMARK(BM_WriteRecoveryCopy)->Arg(3)->Arg(65535)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QElapsedTimer cold;
  cold.start();
  QApplication app(argc, argv);
  // The first window of the process, as the program makes it, without the
  // splash's wait: fonts, styles and plugins load here.
  zast_testing::SetTimerInterval(0);
  {
    std::unique_ptr<TMainForm> first = StartProgram(Example());
    ShowAndPaint(*first);
    benchmark::AddCustomContext("first_window_ready_ms", std::to_string(cold.elapsed()));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
