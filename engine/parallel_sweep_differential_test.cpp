// A run with workers against the same run without, on random trees: the same
// log line for line, the same error where one breaks the run off, the same
// files left on the disk; and a run with workers stopped at some yield logs
// a prefix of the whole run's log.
//
// The trees lay the sides out apart, one inside the other either way, and
// on one folder; some of their files are locked by "another program" (the
// open refused) and some refuse their erasure, the same in both runs (the
// fault-injecting services: a disk here produces neither at will).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "engine/run_messages.h"
#include "dos/testing/under_wine.h"
#include "engine/testing/random_sweep_cases.h"
#include "engine/testing/sweep_harness.h"

namespace dupereap {
namespace {

namespace fs = std::filesystem;
using namespace testing::random_sweeps;
using testing::FileOp;
using testing::SweepHarness;
using testing::ToUtf8Lines;

constexpr int kWorkers = 8;

// The same for both runs of a case.
struct Faults {
  std::vector<std::string> locked;      // open refused (32)
  std::vector<std::string> unerasable;  // erasure refused (5)
};

// Each file locked with chance `locked`, unerasable with `unerasable`.
Faults RandomFaults(std::mt19937& random, const Tree& tree, double locked,
                    double unerasable) {
  Faults faults;
  for (const TreeFile& f : tree.files) {
    if (Chance(random, locked)) faults.locked.push_back(f.path);
    if (Chance(random, unerasable)) faults.unerasable.push_back(f.path);
  }
  return faults;
}

// Many files of few sizes and fewer contents, on both sides: long walks,
// digested groups, files past one block, marks of use where the sides
// overlap.
SweepCase WideSweepCase(std::mt19937& random) {
  SweepCase c;
  const Sides layouts[] = {
      {"ref", "sweep"}, {"top/ref", "top"}, {"top", "top/sweep"},
      {"top", "top"}};
  c.sides = layouts[std::uniform_int_distribution<int>(0, 3)(random)];
  Tree& tree = c.tree;
  tree.folders = {c.sides.reference, c.sides.sweep};
  if (c.sides.reference.find('/') != std::string::npos ||
      c.sides.sweep.find('/') != std::string::npos) {
    tree.folders.push_back("top");
  }
  std::sort(tree.folders.begin(), tree.folders.end());
  tree.folders.erase(std::unique(tree.folders.begin(), tree.folders.end()),
                     tree.folders.end());
  for (const std::string& side : {c.sides.reference, c.sides.sweep}) {
    for (const char* sub : {"/D1", "/D2"}) tree.folders.push_back(side + sub);
  }
  std::sort(tree.folders.begin(), tree.folders.end());
  tree.folders.erase(std::unique(tree.folders.begin(), tree.folders.end()),
                     tree.folders.end());
  const std::vector<std::string> contents = {
      "abcd", "abce", "wxyz", std::string(300, 'q'),
      std::string(40000, 'z') + "0", std::string(40000, 'z') + "1"};
  const int files = std::uniform_int_distribution<int>(60, 160)(random);
  for (int i = 0; i < files; ++i) {
    const std::string folder = Pick(random, tree.folders);
    const std::string name = "F" + std::to_string(i) + ".DAT";
    TreeFile f;
    f.path = folder + "/" + name;
    f.bytes = Pick(random, contents);
    f.attr = Chance(random, 0.1) ? faReadOnly : 0;
    tree.files.push_back(f);
  }
  c.force = Chance(random, 0.5);
  c.remove_empty_folders = Chance(random, 0.5);
  return c;
}

// Every file left below `root`, with its bytes.
std::map<std::string, std::string> FilesLeft(const std::string& root) {
  std::map<std::string, std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    left[fs::relative(entry.path(), root).string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return left;
}

struct Outcome {
  std::vector<std::string> lines;
  std::string error;  // what broke the run off, if anything
  std::map<std::string, std::string> left;
  int yields = 0;
};

// Runs the case with `jobs`; with `stop_at` > 0, a click on the stop button
// at that yield.
Outcome RunCase(const SweepCase& c, const Faults& faults, int jobs,
                int stop_at = 0) {
  SweepHarness h("c");
  Prepare(h, c);
  for (const std::string& path : faults.locked) {
    h.files.FailOn(FileOp::kOpenRead, DosPath(path), dos::kSharingViolation);
  }
  for (const std::string& path : faults.unerasable) {
    h.files.FailOn(FileOp::kErase, DosPath(path), dos::kAccessDenied);
  }
  h.run.SetJobs(jobs);
  if (stop_at > 0) h.yielder.At(stop_at, [&h] { h.button.Click(); });
  Outcome out;
  try {
    h.button.Click();
  } catch (const std::exception& e) {
    out.error = e.what();
  }
  out.lines = h.Utf8Lines();
  out.left = FilesLeft(h.drives.HostPath('c'));
  out.yields = h.yielder.Count();
  return out;
}

// A stopped run's lines without the stop request and the run's end: those
// of the whole run up to some line.
void ExpectPrefixOf(const Outcome& stopped, const Outcome& whole) {
  const std::string stop_line = ToUtf8Lines({StopRequestedLine()})[0];
  const std::string end_line = ToUtf8Lines({RunEndsLine()})[0];
  std::vector<std::string> lines;
  for (const std::string& line : stopped.lines) {
    if (line != stop_line) lines.push_back(line);
  }
  if (stopped.error.empty()) {
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), end_line);
    lines.pop_back();
  } else {
    EXPECT_EQ(stopped.error, whole.error);
  }
  std::vector<std::string> whole_lines = whole.lines;
  if (whole.error.empty() && !whole_lines.empty()) whole_lines.pop_back();
  ASSERT_LE(lines.size(), whole_lines.size());
  EXPECT_TRUE(std::equal(lines.begin(), lines.end(), whole_lines.begin()));
}

struct Reached {
  int erased = 0;
  int not_erased = 0;
  int broken_off = 0;
  int stopped_midway = 0;
};

void Count(const Outcome& whole, const Outcome& stopped, Reached& reached) {
  const std::string erased = ToUtf8Lines({FileErasedLine("")})[0];
  const std::string not_erased = ToUtf8Lines({EraseFailedLine("")})[0];
  for (const std::string& line : whole.lines) {
    if (line.ends_with(erased)) ++reached.erased;
    if (line.ends_with(not_erased)) ++reached.not_erased;
  }
  if (!whole.error.empty()) ++reached.broken_off;
  if (stopped.lines.size() + 2 < whole.lines.size()) ++reached.stopped_midway;
}

void CheckCase(std::mt19937& random, const SweepCase& c, const Faults& faults,
               const std::string& name, Reached& reached) {
  SCOPED_TRACE(name + ": " + Describe(c) + " faults: " +
               std::to_string(faults.locked.size()) + " locked, " +
               std::to_string(faults.unerasable.size()) + " unerasable");
  const Outcome alone = RunCase(c, faults, 1);
  const Outcome with_workers = RunCase(c, faults, kWorkers);
  EXPECT_EQ(with_workers.lines, alone.lines);
  EXPECT_EQ(with_workers.error, alone.error);
  EXPECT_EQ(with_workers.left, alone.left);
  // A stop somewhere in the run with workers, which yields less often.
  const int stop_at = std::uniform_int_distribution<int>(
      1, std::max(1, with_workers.yields))(random);
  const Outcome stopped = RunCase(c, faults, kWorkers, stop_at);
  ExpectPrefixOf(stopped, alone);
  Count(alone, stopped, reached);
}

TEST(ParallelSweepDifferentialTest, WorkersChangeNothingOfTheRun) {
  // Under Wine, whose every file call is a round trip to its server, a
  // tenth of the trees and of what they must reach.
  const uint32_t scale = testing::UnderWine() ? 10 : 1;
  Reached reached;
  for (uint32_t seed = 1; seed <= 60 / scale; ++seed) {
    std::mt19937 random(seed);
    const SweepCase c = RandomSweepCase(random);
    CheckCase(random, c, RandomFaults(random, c.tree, 0.06, 0.12),
              "tree " + std::to_string(seed), reached);
  }
  for (uint32_t seed = 1; seed <= 12 / scale; ++seed) {
    std::mt19937 random(1000 + seed);
    const SweepCase c = WideSweepCase(random);
    // Few locked files: one breaks the run off where the walk meets it.
    CheckCase(random, c, RandomFaults(random, c.tree, 0.004, 0.05),
              "wide tree " + std::to_string(seed), reached);
  }
  // The trees reach what the workers must not change.
  RecordProperty("erased", reached.erased);
  std::printf("erased %d, not erased %d, broken off %d, stopped midway %d\n",
              reached.erased, reached.not_erased, reached.broken_off,
              reached.stopped_midway);
  EXPECT_GE(reached.erased, 200 / static_cast<int>(scale));
  EXPECT_GE(reached.not_erased, 20 / static_cast<int>(scale));
  EXPECT_GE(reached.broken_off, 5 / static_cast<int>(scale));  // 0 under Wine
  EXPECT_GE(reached.stopped_midway, 10 / static_cast<int>(scale));
}

}  // namespace
}  // namespace dupereap
