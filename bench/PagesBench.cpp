// The incomes page over growing income lists: making the page (what a page
// switch or an Open costs), and selecting and scrolling in a full list.
// Runs on the offscreen platform; no display is needed.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "qtsupport/ProgramFiles.h"
#include "model/DeclClass.h"
#include "pages/CodInspForm.h"
#include "pages/DoxodFrame.h"
#include "pages/DoxodTypeForm.h"
#include "pages/ResultStrip.h"
#include "editors/MaskedEdit.h"
#include <QLabel>
#include "pages/ReferenceLists.h"

namespace {

// Entries as typed ones look: a name of some length in Cyrillic, a code, sums with kopecks.
std::unique_ptr<TDeclClass> Declaration(int incomes) {
  auto d = std::make_unique<TDeclClass>();
  for (int i = 0; i < incomes; ++i) {
    TPercent& e = d->Income30(d->AddIncome30("\xce\xce\xce \xd0\xee\xec\xe0\xf8\xea\xe0 " + std::to_string(i)));  // ООО Ромашка N
    e.Code = 2000;
    e.Rate = Money::FromRoubles(30);
    e.Amount = Money::FromUnits(1234567 + i * 10000LL);
    e.TaxableAmount = e.Amount;
    e.TaxWithheld = Money::FromRoubles(300);
  }
  return d;
}

void BM_CreateIncomesPage(benchmark::State& state) {
  auto decl = Declaration(static_cast<int>(state.range(0)));
  TDeclClass* ref = decl.get();
  for (auto _ : state) {
    TFrDoxod page(nullptr, &ref, false);
    benchmark::DoNotOptimize(page.ListBox30->count());
  }
  state.counters["entries"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_CreateIncomesPage)->Arg(10)->Arg(1000)->Arg(10000)->Arg(65535)->Unit(benchmark::kMillisecond);

// Creating and showing: the first paint of the page at the main window's page size.
void BM_ShowIncomesPage(benchmark::State& state) {
  auto decl = Declaration(static_cast<int>(state.range(0)));
  TDeclClass* ref = decl.get();
  for (auto _ : state) {
    TFrDoxod page(nullptr, &ref, false);
    page.resize(594, 390);
    page.show();
    benchmark::DoNotOptimize(page.grab());
  }
}
BENCHMARK(BM_ShowIncomesPage)->Arg(10)->Arg(65535)->Unit(benchmark::kMillisecond);

// One selection in a full list (the click on a line) and one jump of the
// scroll bar to the other end with its repaint.
void BM_SelectAndScroll(benchmark::State& state) {
  auto decl = Declaration(static_cast<int>(state.range(0)));
  TDeclClass* ref = decl.get();
  TFrDoxod page(nullptr, &ref, false);
  page.resize(594, 390);
  page.show();
  QApplication::processEvents();
  QListWidget* list = page.ListBox30;
  int row = 0;
  for (auto _ : state) {
    row = row == 0 ? list->count() - 1 : 0;
    list->setCurrentRow(row);
    list->verticalScrollBar()->setValue(row == 0 ? 0 : list->verticalScrollBar()->maximum());
    benchmark::DoNotOptimize(list->viewport()->grab());
  }
}
BENCHMARK(BM_SelectAndScroll)->Arg(10)->Arg(65535)->Unit(benchmark::kMillisecond);

// The result strip at the foot of the page over a declaration of `incomes`
// incomes; special: all in the special-rate list (each taxed at its own rate
// in turn, the costlier sum) instead of the 30 % list.
std::unique_ptr<TDeclClass> StripDeclaration(int incomes, bool special) {
  auto decl = std::make_unique<TDeclClass>();
  for (int i = 0; i < incomes; ++i) {
    const std::string name = "Zeller Werke AG " + std::to_string(i);
    TPercent& e = special ? decl->IncomeSpecial(decl->AddIncomeSpecial(name)) : decl->Income30(decl->AddIncome30(name));
    e.Code = 1010;
    e.Rate = Money::FromRoubles(special ? 10 : 30);
    e.Amount = Money::FromUnits(1234567 + i * 10000LL);
    e.TaxableAmount = e.Amount;
    e.TaxWithheld = Money::FromRoubles(300);
  }
  return decl;
}

// The incomes page over the state's declaration, shown, with one update of
// its result strip timed per iteration; `other` flips from one to the next.
template <class Update>
void TimeResultStrip(benchmark::State& state, Update update) {
  auto decl = StripDeclaration(static_cast<int>(state.range(0)), state.range(1) != 0);
  TDeclClass* ref = decl.get();
  TFrDoxod page(nullptr, &ref, false);
  page.resize(594, 390);
  page.show();
  QApplication::processEvents();
  bool other = false;
  for (auto _ : state) {
    other = !other;
    update(page, *decl, other);
    benchmark::DoNotOptimize(page.Result->LbBalance->text());
  }
}

// One update as one key typed into the advance box makes it: the strip's
// texts set and its figures placed; the sums of the lists are kept.
void BM_ResultStripTyping(benchmark::State& state) {
  TimeResultStrip(state, [](TFrDoxod& page, TDeclClass&, bool other) {
    page.EdAv->setText(other ? QStringLiteral("1500") : QStringLiteral("150"));
  });
}

// One update after an add, change or delete (the dialog not counted): the
// totals over every income again, then the texts.
void BM_ResultStripListEdit(benchmark::State& state) {
  TimeResultStrip(state, [](TFrDoxod& page, TDeclClass& decl, bool other) {
    page.Result->ShowFigures(decl, Money::FromRoubles(other ? 1500 : 150));
  });
}

void StripCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"incomes", "special"})->Args({10, 0})->Args({65535, 0})->Args({65535, 1});
  b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
}
BENCHMARK(BM_ResultStripTyping)->Apply(StripCases);
BENCHMARK(BM_ResultStripListEdit)->Apply(StripCases);

// The two list files beside the program, at 10 MB: many lines of the usual
// length, or one line of it all. The pick dialog is made, shown and painted,
// as the page's button does it (freeing it after is not counted).
enum TListShape { kShipped, kManyLines, kOneLine };

void WriteList(const QString& path, TListShape shape) {
  const QByteArray line = "7701 \xc8\xed\xf1\xef\xe5\xea\xf6\xe8\xff \xcc\xcd\xd1 \xb9 1 \xef\xee \xe3. "
                          "\xcc\xee\xf1\xea\xe2\xe5";  // 7701 Инспекция МНС № 1 по г. Москве
  QByteArray bytes;
  if (shape == kManyLines)
    while (bytes.size() < 10'000'000) bytes += line + QByteArray::number(bytes.size()) + "\r\n";
  else
    bytes = line + QByteArray(10'000'000, 'x') + "\r\n";
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
}

template <class Form>
void BM_OpenList(benchmark::State& state) {
  const auto shape = static_cast<TListShape>(state.range(0));
  QTemporaryDir dir;
  if (shape != kShipped) {
    for (const QString& name : {reference_lists::kTaxOfficesFile, reference_lists::kIncomeCodesFile})
      WriteList(QDir(dir.path()).filePath(name), shape);
    program_files_testing::SetDataDir(dir.path());
  }
  for (auto _ : state) {
    auto form = std::make_unique<Form>(nullptr);
    form->show();
    benchmark::DoNotOptimize(form->grab());
    state.counters["lines"] = form->LineCount();
    // Freeing the list comes after the choice, as a moment of its own.
    state.PauseTiming();
    form.reset();
    state.ResumeTiming();
  }
  program_files_testing::SetDataDir(QString());
}
BENCHMARK_TEMPLATE(BM_OpenList, TCodInspFrm)->DenseRange(kShipped, kOneLine)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_OpenList, TDoxodTypeFrm)->DenseRange(kShipped, kOneLine)->Unit(benchmark::kMillisecond);

}  // namespace
