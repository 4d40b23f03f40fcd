// The report window: how soon it is ready over a form of many sheets. Opening
// it makes one sheet report per sheet but lays out and paints the first sheet
// only, so the time must not grow with the form. Runs on the offscreen
// platform unless told otherwise.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "app/RepForm.h"
#include "calc/MyRound1.h"
#include "model/DeclClass.h"
#include "report/FormSheets.h"

namespace {

const TDate kToday{2004, 6, 15};

// Incomes at 30 % only, two to a sheet: 60 000 of them make 30 001 sheets.
std::unique_ptr<TDeclClass> Declaration(int incomes) {
  auto d = std::make_unique<TDeclClass>();
  d->Person.Info = {"Ivanov", "Petr", "", "123456789047", "15.03.1970"};
  for (int i = 0; i < incomes; ++i) {
    TPercent e;
    e.Code = 2000;
    const std::string name = "Source " + std::to_string(i);
    e.Amount = Money::FromUnits(1234567 + i);
    e.TaxableAmount = e.Amount;
    e.TaxWithheld = Money::FromUnits(370370);
    e.Rate = Money::FromUnits(30 * Money::kScale);
    d->Incomes30.Add(e, name);
  }
  ComputeTotals(*d);
  return d;
}

int LaidOut(TRepForm& form) {
  int n = 0;
  for (int i = 0; i < form.Sheets().SheetCount(); ++i) n += form.Sheets().IsBuilt(i) ? 1 : 0;
  return n;
}

// Made, shown with the first sheet in its preview, and painted: ready to read.
void BM_OpenReportWindow(benchmark::State& state) {
  std::unique_ptr<TDeclClass> decl = Declaration(static_cast<int>(state.range(0)));
  TDeclClass* field = decl.get();
  int laidOut = 0;
  for (auto _ : state) {
    TRepForm form(nullptr, &field, false, kToday);
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    form.repaint();
    QApplication::processEvents();
    laidOut = LaidOut(form);
  }
  if (laidOut != 1) state.SkipWithError("more than the sheet shown was laid out");
  state.counters["sheets"] = decl->SheetCount;
  state.counters["laid_out"] = laidOut;
}
BENCHMARK(BM_OpenReportWindow)->Arg(2)->Arg(60000)->Unit(benchmark::kMillisecond);

// "Дальше" on an open window: the next sheet laid out, a new preview, painted.
void BM_NextSheet(benchmark::State& state) {
  std::unique_ptr<TDeclClass> decl = Declaration(static_cast<int>(state.range(0)));
  TDeclClass* field = decl.get();
  TRepForm form(nullptr, &field, false, kToday);
  form.show();
  (void)QTest::qWaitForWindowExposed(&form);
  for (auto _ : state) {
    if (form.FCurrent >= form.Sheets().SheetCount() - 1) {
      state.SkipWithError("ran out of sheets");
      break;
    }
    form.ButtNext->click();
    form.repaint();
    QApplication::processEvents();
  }
}
BENCHMARK(BM_NextSheet)->Arg(60000)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
