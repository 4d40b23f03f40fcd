// Saving and loading declarations of growing size. Each case reports the
// file's bytes per second; the time must grow linearly with the number of
// incomes (compare 6000 with 60000).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "model/DeclClass.h"
#include "storage/FileLoader.h"
#include "storage/DeclFile.h"

namespace {

void Fill(TDeclClass& d, int incomes) {
  d.Person.Info.Surname = "Ivanov";
  d.Person.Info.FirstName = "Ivan";
  d.Person.Address.ForeignAddress = "Berlin, Hauptstrasse 1";
  AddTypedIncomes(d, incomes, 10);
}

void BM_SaveToFile(benchmark::State& state) {
  TempFolder folder;
  TDeclClass d;
  Fill(d, static_cast<int>(state.range(0)));
  const std::string path = folder.File("bench.nrd");
  for (auto _ : state) SaveDeclaration(d, path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * StoredSize(d)));
}

// The container alone, with the save's checks, into memory of its size: no file.
void BM_WriteToStorage(benchmark::State& state) {
  TDeclClass d;
  Fill(d, static_cast<int>(state.range(0)));
  std::string room(StoredSize(d), '\0');
  mTFileLoader loader(reinterpret_cast<std::uint8_t*>(room.data()), room.size());
  for (auto _ : state) WriteToStorage(d, loader);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * room.size()));
}

void BM_LoadFromFile(benchmark::State& state) {
  TempFolder folder;
  const std::string path = folder.File("bench.nrd");
  std::uint64_t size = 0;
  {
    TDeclClass d;
    Fill(d, static_cast<int>(state.range(0)));
    SaveDeclaration(d, path);
    size = StoredSize(d);
  }
  for (auto _ : state) {
    TDeclClass d;
    LoadDeclarationFile(d, path);
    benchmark::DoNotOptimize(&d.Incomes30);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {10, 1000, 6000, 10000, 60000}) b->Arg(n);
  // Wall time: a save waits for the disk, which costs no CPU time.
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_SaveToFile)->Apply(Sizes);
BENCHMARK(BM_WriteToStorage)->Apply(Sizes);
BENCHMARK(BM_LoadFromFile)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
