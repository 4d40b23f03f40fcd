// The core against what the machine allows, on the largest file the format
// holds (65 535 incomes): the loader beside a plain mmap-and-sum pass over the
// same bytes (and a bare walk of its values), the save without its final
// flush, and the export file's text. At the end the ratios are printed, all
// from this one run.
//
//   tavelia_bench_core                      run the cases and print the ratios
//   tavelia_bench_core --make-file=PATH     only write the declaration file (for bench/cli-speed)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "BenchSupport.h"
#include "calc/ExportFile.h"
#include "model/DeclClass.h"
#include "storage/DeclFile.h"

namespace {

constexpr int kIncomes = 65535;

// A declaration that passes the check, with entries that look typed: a code,
// a source name of some length, amounts with kopecks.
void Fill(TDeclClass& d) {
  auto cp = [](const char* s) { return std::string(s); };
  d.Person.Info.Surname = cp("\xC8\xE2\xE0\xED\xEE\xE2");      // Иванов
  d.Person.Info.FirstName = cp("\xCF\xB8\xF2\xF0");            // Пётр
  d.Person.Info.Patronymic = cp("\xD1\xE5\xF0\xE3\xE5\xE5\xE2\xE8\xF7");
  d.Person.Info.INN = "123456789047";
  d.Person.Info.BirthDate = "15.03.1970";
  d.Person.Doc.DocCode = "21";
  d.Person.Doc.DocName = cp("\xCF\xE0\xF1\xEF\xEE\xF0\xF2");   // Паспорт
  d.Person.Doc.DocSeriesNumber = "45 03 123456";
  d.Person.Doc.DocIssueDate = "20.05.2001";
  d.Person.Address.ForeignAddress = "Berlin, Hauptstrasse 5";
  d.Person.Address.PostIndex = "123456";
  d.InspectionCode = "7701";
  d.AdvanceTax = Money::FromRoubles(50);
  d.ExpectedIncome = Money::FromUnits(1500005000);
  AddTypedIncomes(d, kIncomes, 13);
}

// One file for every case, written once.
struct TFixture {
  TempFolder folder;
  std::string path = folder.File("largest.nrd");
  TDeclClass decl;
  std::uint64_t size = 0;
  TFixture() {
    Fill(decl);
    // Written plainly, so that the file sits in the page cache the same way
    // whichever way a save writes it: the mmap pass is sensitive to that.
    const std::string bytes = SaveDeclarationToBytes(decl);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    size = bytes.size();
  }
};

TFixture& Fixture() {
  static TFixture f;
  return f;
}

void Bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Fixture().size));
}

// What the machine allows: open, map, add up every byte, unmap.
void BM_MmapAndSum(benchmark::State& state) {
  for (auto _ : state)
    OverMappedFile(Fixture().path, [](const unsigned char* p, std::size_t size) {
      std::uint64_t sum = 0;
      for (std::size_t i = 0; i < size; ++i) sum += p[i];
      benchmark::DoNotOptimize(sum);
    });
  Bytes(state);
}

// Less than loading needs but more than adding bytes: read the file and walk
// its length-prefixed values, taking in nothing.
void BM_WalkValues(benchmark::State& state) {
  for (auto _ : state)
    OverMappedFile(Fixture().path, [](const unsigned char* p, std::size_t size) {
      std::size_t values = 0;
      for (std::size_t pos = 60; pos + 4 <= size; ++values)
        pos += 4 + static_cast<std::size_t>((p[pos] - '0') * 1000 + (p[pos + 1] - '0') * 100 +
                                            (p[pos + 2] - '0') * 10 + (p[pos + 3] - '0'));
      benchmark::DoNotOptimize(values);
    });
  Bytes(state);
}

void BM_LoadFromFile(benchmark::State& state) {
  const std::string& path = Fixture().path;
  for (auto _ : state) {
    auto d = std::make_unique<TDeclClass>();
    LoadDeclarationFile(*d, path);
    benchmark::DoNotOptimize(&d->IncomesSpecial);
    // Freeing the declaration is not part of loading it.
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
  Bytes(state);
}

// The whole save into memory: the checks, the size, the container.
void BM_SaveToBytes(benchmark::State& state) {
  const TDeclClass& d = Fixture().decl;
  for (auto _ : state) {
    std::string bytes = SaveDeclarationToBytes(d);
    benchmark::DoNotOptimize(bytes.data());
  }
  Bytes(state);
}

// The whole save into a file, flush to the disk and rename included (for scale).
void BM_SaveToFile(benchmark::State& state) {
  const TDeclClass& d = Fixture().decl;
  const std::string path = Fixture().folder.File("saved.nrd");
  for (auto _ : state) SaveDeclaration(d, path);
  Bytes(state);
}

// The export file's text of the declaration, made and let go piece by piece
// (what export costs beside loading, checking and writing).
void BM_ExportText(benchmark::State& state) {
  const TDeclClass& d = Fixture().decl;
  const TDateTime now{{2004, 6, 15}, 10, 30, 5};
  for (auto _ : state) {
    std::size_t bytes = 0;
    BuildExportText(d, now, [&](std::string_view piece) {
      benchmark::DoNotOptimize(piece.data());
      bytes += piece.size();
    });
    benchmark::DoNotOptimize(bytes);
  }
  Bytes(state);
}

void Setup(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_MmapAndSum)->Apply(Setup);
BENCHMARK(BM_WalkValues)->Apply(Setup);
BENCHMARK(BM_LoadFromFile)->Apply(Setup);
BENCHMARK(BM_SaveToBytes)->Apply(Setup);
BENCHMARK(BM_SaveToFile)->Apply(Setup);
BENCHMARK(BM_ExportText)->Apply(Setup);

// Keeps the median rate of every case for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        // Bytes of the file over the median wall time of one pass.
        const double seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        if (seconds > 0) median_[r.run_name.function_name] = static_cast<double>(Fixture().size) / seconds;
      }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    auto rate = [&](const char* name) {
      auto it = median_.find(name);
      return it == median_.end() ? 0.0 : it->second;
    };
    const double base = rate("BM_MmapAndSum");
    if (base <= 0) return;
    std::printf("\nFile: %llu bytes, %d incomes. Median rate against mmap-and-sum (%.0f MB/s):\n",
                static_cast<unsigned long long>(Fixture().size), kIncomes, base / 1e6);
    struct {
      const char* name;
      double goal;
    } rows[] = {{"BM_WalkValues", 0},  {"BM_LoadFromFile", 0}, {"BM_SaveToBytes", 0.20},
                {"BM_SaveToFile", 0},  {"BM_ExportText", 0}};
    for (const auto& row : rows) {
      const double r = rate(row.name) / base;
      if (row.goal > 0)
        std::printf("  %-16s %8.0f MB/s  %.3f  (goal >= %.2f: %s)\n", row.name, rate(row.name) / 1e6, r, row.goal,
                    r >= row.goal ? "met" : "NOT met");
      else
        std::printf("  %-16s %8.0f MB/s  %.3f\n", row.name, rate(row.name) / 1e6, r);
    }
    // Times over the same file: the inverse ratio of the rates.
    const double walk = rate("BM_WalkValues"), load = rate("BM_LoadFromFile"), text = rate("BM_ExportText");
    if (walk > 0 && load > 0) {
      const double r = walk / load;
      std::printf("Load time over the bare walk of the values: %.2f (goal <= 2.50: %s)\n", r, r <= 2.5 ? "met" : "NOT met");
    }
    if (load > 0 && text > 0) std::printf("Export text time over load time: %.2f\n", load / text);
  }

private:
  std::map<std::string, double> median_;
};

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* prefix = "--make-file=";
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) {
      TDeclClass d;
      Fill(d);
      SaveDeclaration(d, argv[i] + std::strlen(prefix));
      return 0;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
