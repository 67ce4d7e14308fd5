// The indexed candidate search against the plain linear walk: the same
// candidates in the same order, and whole runs with the same outcome.
#include "engine/candidate_search.h"

#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sweep_run.h"
#include "engine/testing/sweep_harness.h"

namespace dupereap {
namespace {

using testing::SweepHarness;

// The rows the walk for `size` gives, that still have that size text.
std::vector<int64_t> Walk(CandidateSearch& search, const FileInventory& inv,
                          const std::string& size) {
  std::vector<int64_t> rows;
  if (!search.Start(size)) return rows;
  for (int64_t r = search.Next(); r >= 0; r = search.Next()) {
    if (inv.Cell(1, r) == size) rows.push_back(r);
  }
  return rows;
}

TEST(CandidateSearchTest, IndexedWalkGivesTheLinearWalksSameSizeRows) {
  FileInventory inv;
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    const int64_t row = inv.RowCount() - 1;
    inv.SetCell(0, row, "c:\\F" + std::to_string(i));
    inv.SetCell(1, row, std::to_string(rng() % 20));
    inv.AppendRow();
  }
  LinearCandidateSearch linear;
  IndexedCandidateSearch indexed;
  linear.Learn(inv);
  indexed.Learn(inv);
  for (int round = 0; round < 3; ++round) {
    for (int size = 0; size <= 20; ++size) {
      const std::string s = std::to_string(size);
      EXPECT_EQ(Walk(indexed, inv, s), Walk(linear, inv, s)) << s;
    }
    // Marks of use leave both walks alike.
    for (int i = round; i < 300; i += 7) {
      const int64_t row = indexed.FindPath("C:\\f" + std::to_string(i));
      ASSERT_EQ(row, linear.FindPath("c:\\F" + std::to_string(i)));
      const std::string old = inv.Cell(1, row);
      inv.SetCell(1, row, "-1");
      indexed.SizeChanged(row, old, "-1");
      linear.SizeChanged(row, old, "-1");
    }
  }
  EXPECT_EQ(indexed.FindPath("c:\\nothing"), -1);
  EXPECT_FALSE(indexed.Start("999"));
}

TEST(CandidateSearchTest, IndexedWalkNeverVisitsARowOfAnotherSize) {
  FileInventory inv;
  for (const char* size : {"5", "6", "5", "6", "5"}) {
    const int64_t row = inv.RowCount() - 1;
    inv.SetCell(1, row, size);
    inv.SetCell(0, row, "c:\\X" + std::to_string(row));
    inv.AppendRow();
  }
  IndexedCandidateSearch indexed;
  indexed.Learn(inv);
  ASSERT_TRUE(indexed.Start("6"));
  EXPECT_EQ(indexed.Next(), 1);
  EXPECT_EQ(indexed.Next(), 3);
  EXPECT_EQ(indexed.Next(), -1);
}

// A tree with groups of identical files of shared sizes, across subfolders,
// so that candidates interleave. The same seed gives the same tree.
void MakeRandomTree(SweepHarness& h, unsigned seed) {
  std::mt19937 rng(seed);
  const char* folders[] = {"data", "data/A", "data/A/B", "data/C", "other"};
  for (int i = 0; i < 60; ++i) {
    const std::string content =
        std::string(rng() % 4 + 1, 'x') + std::to_string(rng() % 5);
    const std::string folder = folders[rng() % 5];
    h.drives.WriteFile('c', folder + "/F" + std::to_string(i), content);
  }
}

struct Outcome {
  std::vector<std::string> log;
  std::set<std::string> left;
};

Outcome RunWith(std::unique_ptr<CandidateSearch> search, unsigned seed,
                const char* reference, const char* sweep) {
  SweepHarness h;
  MakeRandomTree(h, seed);
  h.run.SetCandidateSearch(std::move(search));
  h.ShowFolders(reference, sweep);
  h.button.Click();
  Outcome o{h.log.History(), {}};
  for (const auto& e :
       std::filesystem::recursive_directory_iterator(h.drives.HostPath('c'))) {
    o.left.insert(e.path().lexically_relative(h.drives.HostPath('c')));
  }
  return o;
}

TEST(CandidateSearchTest, LinearAndIndexedRunsLogAndEraseAlike) {
  struct Sides {
    const char* reference;
    const char* sweep;
  };
  const Sides sides[] = {
      {"c:\\data", "c:\\data"},     // same folder on both sides
      {"c:\\data", "c:\\data\\a"},  // sweep inside the reference
      {"c:\\other", "c:\\data"},    // apart
  };
  for (unsigned seed = 1; seed <= 4; ++seed) {
    for (const Sides& s : sides) {
      SCOPED_TRACE(std::string(s.reference) + " " + s.sweep + " seed " +
                   std::to_string(seed));
      const Outcome linear = RunWith(std::make_unique<LinearCandidateSearch>(),
                                     seed, s.reference, s.sweep);
      const Outcome indexed =
          RunWith(std::make_unique<IndexedCandidateSearch>(), seed, s.reference,
                  s.sweep);
      EXPECT_EQ(indexed.log, linear.log);
      EXPECT_EQ(indexed.left, linear.left);
      EXPECT_GT(linear.log.size(), 7u);  // something was erased
    }
  }
}

}  // namespace
}  // namespace dupereap
