// Whole sweep runs on generated trees, as dupereap-cli would run them, with
// the bytes the comparisons read counted.
//
//   sweep_bench [--benchmark_filter=...]
//
// Counters: files/s (sweep files handled per second), read/candidate (bytes
// read by comparisons per byte of the sweep files that had a candidate),
// erased. Trees go below $TMPDIR (or /tmp) and are removed afterwards.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "bench/bench_tree.h"
#include "bench/read_counting_file_services.h"
#include "engine/content_comparer.h"
#include "engine/file_inventory.h"
#include "engine/files_identical.h"
#include "engine/sweep_run.h"
#include "engine/testing/fake_ports.h"
#include "folders/folder_list_model.h"
#include "dos/testing/temp_drives.h"

namespace dupereap::bench {
namespace {

using dupereap::testing::FakeButton;
using dupereap::testing::FakeGauge;
using dupereap::testing::FakeOptions;
using dupereap::testing::TempDrives;

class QuietYielder : public Yielder {
 public:
  void Yield() override {}
};

class CountingLog : public RunLog {
 public:
  void PlainAppend(const std::string&) override { ++lines; }
  void GuardedAppend(const std::string&) override { ++lines; }
  int64_t lines = 0;
};

// FilesIdentical, noting which sweep files were compared at all.
class NotingComparer : public ContentComparer {
 public:
  NotingComparer(FileServices& files, Yielder& yielder)
      : files_(files), yielder_(yielder) {}
  std::optional<ComparedPair> Compare(const std::string& ref,
                                      const std::string& sweep) override {
    ++pairs;
    compared_sweep_files.insert(sweep);
    return CompareFiles(files_, yielder_, ref, sweep);
  }
  int64_t pairs = 0;
  std::set<std::string> compared_sweep_files;

 private:
  FileServices& files_;
  Yielder& yielder_;
};

struct RunFigures {
  int64_t sweep_files = 0;
  int64_t erased = 0;
  int64_t bytes_read = 0;
  int64_t candidate_bytes = 0;
  int64_t pairs = 0;
};

// One run over c:\REF and c:\SWEEP (or the one folder twice).
RunFigures RunSweep(const TempDrives& drives, const std::string& reference,
                    const std::string& sweep) {
  auto real = drives.MakeServices();
  ReadCountingFileServices files(*real);
  FolderListModel view1(files), view2(files);
  view1.MoveTo(reference);
  view2.MoveTo(sweep);
  CountingLog log;
  FakeGauge gauge;
  FakeButton button;
  FakeOptions options;
  QuietYielder yielder;
  FileInventory ref_inv, sweep_inv;
  SweepRun run(SweepPorts{log, gauge, button, options, view1, view2, yielder,
                          files, ref_inv, sweep_inv});
  auto comparer = std::make_unique<NotingComparer>(files, yielder);
  NotingComparer* noting = comparer.get();
  run.SetContentComparer(std::move(comparer));
  run.Run();

  RunFigures f;
  f.sweep_files = sweep_inv.FileCount();
  for (int64_t j = 0; j < f.sweep_files; ++j) {
    if (noting->compared_sweep_files.count(sweep_inv.Cell(0, j))) {
      f.candidate_bytes += std::stoll(sweep_inv.Cell(1, j));
    }
  }
  f.bytes_read = files.BytesRead();
  f.pairs = noting->pairs;
  return f;
}

void Report(benchmark::State& state, const RunFigures& f, int64_t erased) {
  state.counters["files/s"] = benchmark::Counter(
      static_cast<double>(f.sweep_files), benchmark::Counter::kIsRate);
  state.counters["sweep_files"] = static_cast<double>(f.sweep_files);
  state.counters["pairs"] = static_cast<double>(f.pairs);
  state.counters["erased"] = static_cast<double>(erased);
  state.counters["read/candidate"] =
      f.candidate_bytes > 0 ? static_cast<double>(f.bytes_read) /
                                  static_cast<double>(f.candidate_bytes)
                            : 0.0;
  state.counters["MB_read"] = static_cast<double>(f.bytes_read) / 1e6;
}

int64_t CountFiles(const std::string& host_folder) {
  int64_t n = 0;
  for (const auto& e :
       std::filesystem::recursive_directory_iterator(host_folder)) {
    if (e.is_regular_file()) ++n;
  }
  return n;
}

// (a) The sweep folder is a copy of the reference with a tenth of the files
// changed or removed; the run erases the rest.
void BM_CopyWithATenthChanged(benchmark::State& state) {
  TempDrives drives("c");
  TreeShape shape;
  shape.files = static_cast<int>(state.range(0));
  MakeTree(drives.HostPath('c', "REF"), shape);
  for (auto _ : state) {
    state.PauseTiming();
    const TreeStats copy = CopyWithChanges(drives.HostPath('c', "REF"),
                                           drives.HostPath('c', "SWEEP"), 7);
    state.ResumeTiming();
    const RunFigures f = RunSweep(drives, "c:\\ref", "c:\\sweep");
    state.PauseTiming();
    Report(state, f, copy.files - CountFiles(drives.HostPath('c', "SWEEP")));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CopyWithATenthChanged)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// (b) 1,000 reference and 1,000 sweep files of 4 KiB, all different: every
// pair of the one size group is compared, nothing is erased.
void BM_SameSizeGroupAllDifferent(benchmark::State& state) {
  TempDrives drives("c");
  const int count = static_cast<int>(state.range(0));
  MakeSameSizeGroup(drives.HostPath('c', "REF"), count, 4096, 11);
  MakeSameSizeGroup(drives.HostPath('c', "SWEEP"), count, 4096, 12);
  for (auto _ : state) {
    const RunFigures f = RunSweep(drives, "c:\\ref", "c:\\sweep");
    Report(state, f, 0);
  }
}
BENCHMARK(BM_SameSizeGroupAllDifferent)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// (c) The same folder on both sides: every file meets itself (skipped) and
// the others of its size; all differ, so nothing is erased.
void BM_SameFolderOnBothSides(benchmark::State& state) {
  TempDrives drives("c");
  TreeShape shape;
  shape.files = static_cast<int>(state.range(0));
  MakeTree(drives.HostPath('c', "REF"), shape);
  for (auto _ : state) {
    const RunFigures f = RunSweep(drives, "c:\\ref", "c:\\ref");
    Report(state, f, 0);
  }
}
BENCHMARK(BM_SameFolderOnBothSides)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace dupereap::bench

BENCHMARK_MAIN();
