// The printed form: laying out and painting one sheet, and whole forms to PDF.
// The form cases report the time per sheet; it must not grow with the form's size
// (compare 1 000 with 65 535 incomes).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "calc/MyRound1.h"
#include "model/DeclClass.h"
#include "report/FormPdf.h"
#include "report/FormSheets.h"
#include "report/ReportRender.h"

namespace {

const TDate kToday{2004, 6, 15};

// Every field and slot in use: two incomes at 30 % to three at special rates, so
// that each sheet of page 2 is full.
void Fill(TDeclClass& d, int incomes) {
  TPerson& p = d.Person;
  p.Info = {"Ivanov", "Petr", "Sergeevich", "123456789047", "15.03.1970"};
  p.Doc = {"21", "Passport of the citizen of the Russian Federation", "45 03 123456", "", "20.05.2001"};
  p.Address = {"Germany, Berlin, Hauptstrasse 5, building 2, flat 15", "123456", "77", "Central", "Moscow",
               "Zelenograd", "Tverskaya", "1", "2", "15"};
  p.HomePhone = {"495", "1234567"};
  p.WorkPhone = {"495", "7654321"};
  d.InspectionCode = "7701";
  d.ExpenseDocSheets = "3";
  d.AdvanceTax = Money::FromUnits(500 * Money::kScale);
  d.ExpectedIncome = Money::FromUnits(150000 * Money::kScale);
  for (int i = 0; i < incomes; ++i) {
    TPercent e;
    e.Code = 1010 + i % 50;
    const std::string name = "Source of income number " + std::to_string(i);
    e.Amount = Money::FromUnits(1234567 + i * 10000LL);
    e.TaxWithheld = Money::FromUnits(370370 + i);
    e.TaxableAmount = e.Amount;
    if (i % 5 < 2) {
      e.Rate = Money::FromUnits(30 * Money::kScale);
      d.Incomes30.Add(e, name);
    } else {
      e.Rate = Money::FromUnits(10 * Money::kScale);
      d.IncomesSpecial.Add(e, name);
    }
  }
  ComputeTotals(d);
}

QImage Page150() {
  QImage image(1240, 1754, QImage::Format_RGB32);
  image.setDotsPerMeterX(5906);
  image.setDotsPerMeterY(5906);
  return image;
}

void BM_BuildFirstList(benchmark::State& state) {
  TDeclClass d;
  Fill(d, 5);
  for (auto _ : state) {
    TMyQR sheet;
    MakeFirstList(sheet, d, kToday);
    benchmark::DoNotOptimize(sheet.Band().Controls().size());
  }
}

void BM_BuildSecondList(benchmark::State& state) {
  TDeclClass d;
  Fill(d, 5);
  const TFormFigures figures = FormFigures(d);
  for (auto _ : state) {
    TMyQR sheet;
    MakeSecondList(sheet, d, 1, figures);
    benchmark::DoNotOptimize(sheet.Band().Controls().size());
  }
}

// A built sheet painted at preview resolution.
void BM_RenderSecondListImage150(benchmark::State& state) {
  TDeclClass d;
  Fill(d, 5);
  TMyQR sheet;
  MakeSecondList(sheet, d, 1);
  QImage image = Page150();
  for (auto _ : state) {
    image.fill(Qt::white);
    PaintSheet(sheet, image);
  }
}

// Laying a sheet out and painting it as a page of a PDF, as the form's PDF does.
void BM_BuildAndRenderSecondListPdfPage(benchmark::State& state) {
  TDeclClass d;
  Fill(d, 5);
  const TFormFigures figures = FormFigures(d);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(1200);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
  QPainter painter(&writer);
  bool first = true;
  for (auto _ : state) {
    if (!first) writer.newPage();
    first = false;
    TMyQR sheet;
    MakeSecondList(sheet, d, 1, figures);
    RenderSheet(sheet, painter);
  }
  painter.end();
  state.counters["pdf_bytes_per_page"] = static_cast<double>(buffer.size()) / static_cast<double>(state.iterations());
}

// What a report window does when it opens over a long form: one sheet report per
// sheet made up front, page 1 laid out and painted at screen resolution.
void BM_OpenFormOf30000Sheets(benchmark::State& state) {
  TDeclClass d;
  Fill(d, 150000);  // 60 000 incomes at 30 %, 90 000 at special rates
  QImage screen(794, 1123, QImage::Format_RGB32);
  screen.setDotsPerMeterX(3780);
  screen.setDotsPerMeterY(3780);
  for (auto _ : state) {
    TFormSheets form(d, kToday);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    form.Render(0, painter);
  }
  state.counters["sheets"] = d.SheetCount;
}

std::string PdfPath() {
  const char* folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(folder) + "/tavelia-bench-" + std::to_string(::getpid()) + ".pdf";
}

// The whole form of a declaration to a PDF file: every sheet laid out, painted, written.
void BM_FormToPdf(benchmark::State& state) {
  TDeclClass d;
  Fill(d, static_cast<int>(state.range(0)));
  const std::string path = PdfPath();
  for (auto _ : state) WriteFormPdf(d, kToday, path);
  const auto sheets = static_cast<double>(d.SheetCount);
  state.counters["sheets"] = sheets;
  state.counters["per_sheet"] =
      benchmark::Counter(sheets * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate |
                                                                               benchmark::Counter::kInvert);
  state.counters["pdf_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
  std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(BM_BuildFirstList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildSecondList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderSecondListImage150)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildAndRenderSecondListPdfPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenFormOf30000Sheets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormToPdf)->Arg(1000)->Arg(65535)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
