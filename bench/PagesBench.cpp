// The incomes page over growing income lists: making the page (what a page
// switch or an Open costs), and selecting and scrolling in a full list.
// Runs on the offscreen platform; no display is needed.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QScrollBar>

#include <memory>
#include <string>

#include "model/DeclClass.h"
#include "pages/DoxodFrame.h"

namespace {

// Entries as typed ones look: a name of some length in Cyrillic, a code, sums with kopecks.
std::unique_ptr<TDeclClass> Declaration(int incomes) {
  auto d = std::make_unique<TDeclClass>();
  for (int i = 0; i < incomes; ++i) {
    TPercent& e = d->Income30(d->AddIncome30());
    e.SourceName = "\xce\xce\xce \xd0\xee\xec\xe0\xf8\xea\xe0 " + std::to_string(i);  // ООО Ромашка N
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

}  // namespace
