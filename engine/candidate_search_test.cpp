// The indexed candidate search, with and without digests, against the plain
// linear walk: the same candidates in the same order, and whole runs with
// the same outcome.
#include "engine/candidate_search.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/digest_candidate_search.h"
#include "engine/sweep_run.h"
#include "dos/testing/under_wine.h"
#include "engine/testing/linear_candidate_search.h"
#include "engine/testing/sweep_harness.h"
#include "dos/dos_error.h"

namespace dupereap {
namespace {

using testing::LinearCandidateSearch;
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

// Marks of use during a walk that bring size texts never seen before, many
// of them, so that the index makes new groups while a walk is under way:
// the walk goes on over the rows of its own size text, in row order, the
// rows moved away left out, with each search alike.
TEST(CandidateSearchTest, AWalkGoesOnWhileMarksOfUseMakeNewGroups) {
  const std::vector<std::string> sizes = {"5", "7", "5", "5", "7", "5", "5"};
  auto make_inventory = [&](FileInventory& inv) {
    for (size_t i = 0; i < sizes.size(); ++i) {
      const int64_t row = inv.RowCount() - 1;
      inv.SetCell(0, row, "c:\\X" + std::to_string(i));
      inv.SetCell(1, row, sizes[i]);
      inv.AppendRow();
    }
  };
  for (const bool digests : {false, true}) {
    SCOPED_TRACE(digests ? "digest" : "indexed");
    FileInventory inv;
    make_inventory(inv);
    SweepHarness h;
    std::unique_ptr<CandidateSearch> search;
    if (digests) {
      search = std::make_unique<DigestCandidateSearch>(h.files, h.yielder);
    } else {
      search = std::make_unique<IndexedCandidateSearch>();
    }
    search->Learn(inv);
    ASSERT_TRUE(search->Start("5"));
    EXPECT_EQ(search->Next(), 0);
    // Row 3 leaves the walked group for a new size text, and row 4 goes
    // through 200 more, which moves the index's groups about.
    auto move_row = [&](int64_t row, const std::string& to) {
      const std::string old = inv.Cell(1, row);
      inv.SetCell(1, row, to);
      search->SizeChanged(row, old, to);
    };
    move_row(3, "-1");
    for (int i = 0; i < 200; ++i) move_row(4, "n" + std::to_string(i));
    move_row(1, "5");  // into the walked group, ahead of the walk
    EXPECT_EQ(search->Next(), 1);
    EXPECT_EQ(search->Next(), 2);
    EXPECT_EQ(search->Next(), 5);
    EXPECT_EQ(search->Next(), 6);
    EXPECT_EQ(search->Next(), -1);
    // A new walk sees the group as it is now.
    EXPECT_EQ(Walk(*search, inv, "5"), (std::vector<int64_t>{0, 1, 2, 5, 6}));
    EXPECT_EQ(Walk(*search, inv, "n199"), (std::vector<int64_t>{4}));
    EXPECT_EQ(Walk(*search, inv, "n3"), (std::vector<int64_t>{}));
  }
}

// A tree with groups of identical files of shared sizes, across subfolders,
// so that candidates interleave. The same seed gives the same tree. With
// `shared_first_block`, every file is 32768 equal bytes and a short tail of
// one of a few lengths and contents: whole size groups share their first
// block and only whole-file digests (or the comparison) tell them apart.
void MakeRandomTree(SweepHarness& h, unsigned seed, bool shared_first_block) {
  std::mt19937 rng(seed);
  const char* folders[] = {"data", "data/A", "data/A/B", "data/C", "other"};
  const std::string first_block(32768, 'p');
  for (int i = 0; i < 60; ++i) {
    std::string content =
        std::string(rng() % 4 + 1, 'x') + std::to_string(rng() % 5);
    if (shared_first_block) content = first_block + content;
    const std::string folder = folders[rng() % 5];
    h.drives.WriteFile('c', folder + "/F" + std::to_string(i), content);
  }
}

using SearchFactory =
    std::function<std::unique_ptr<CandidateSearch>(SweepHarness&)>;

const SearchFactory kLinear = [](SweepHarness&) {
  return std::make_unique<LinearCandidateSearch>();
};
const SearchFactory kIndexed = [](SweepHarness&) {
  return std::make_unique<IndexedCandidateSearch>();
};
const SearchFactory kDigest = [](SweepHarness& h) {
  return std::make_unique<DigestCandidateSearch>(h.files, h.yielder);
};

struct Outcome {
  std::vector<std::string> log;
  std::set<std::string> left;
  int error_code = 0;  // of an error that broke the run off
};

struct Tree {
  unsigned seed;
  bool shared_first_block;
  const char* locked = nullptr;  // a file whose open is refused
};

Outcome RunWith(const SearchFactory& make, const Tree& tree,
                const char* reference, const char* sweep) {
  SweepHarness h;
  MakeRandomTree(h, tree.seed, tree.shared_first_block);
  if (tree.locked != nullptr) {
    h.files.FailOn(testing::FileOp::kOpenRead, tree.locked,
                   dos::kSharingViolation);
  }
  h.run.SetCandidateSearch(make(h));
  h.ShowFolders(reference, sweep);
  Outcome o;
  try {
    h.button.Click();
  } catch (const IOError& e) {
    o.error_code = e.Code();
  }
  o.log = h.log.History();
  const std::filesystem::path root = h.drives.FsPath('c');
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::u8string relative =
        e.path().lexically_relative(root).generic_u8string();
    o.left.insert(std::string(relative.begin(), relative.end()));
  }
  return o;
}

TEST(CandidateSearchTest, LinearIndexedAndDigestRunsLogAndEraseAlike) {
  struct Sides {
    const char* reference;
    const char* sweep;
  };
  const Sides sides[] = {
      {"c:\\data", "c:\\data"},     // same folder on both sides
      {"c:\\data", "c:\\data\\a"},  // sweep inside the reference
      {"c:\\other", "c:\\data"},    // apart
  };
  // Under Wine, whose every file call is a round trip to its server, a
  // quarter of the trees: the searches compared are the same code on every
  // system.
  const unsigned seeds = testing::UnderWine() ? 1 : 4;
  const size_t locked_files = testing::UnderWine() ? 2 : 4;
  std::vector<Tree> trees;
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    trees.push_back({seed, false});
    trees.push_back({seed, true});
  }
  // A file that cannot be opened breaks the run off where the plain walk
  // meets it, also when it could not be digested.
  const char* const locked_paths[] = {"c:\\data\\F3", "c:\\data\\a\\F7",
                                      "c:\\other\\F1", "c:\\data\\c\\F12"};
  for (size_t i = 0; i < locked_files; ++i) {
    trees.push_back({5, false, locked_paths[i]});
    trees.push_back({6, true, locked_paths[i]});
  }
  int broken_off = 0;
  for (const Tree& tree : trees) {
    for (const Sides& s : sides) {
      SCOPED_TRACE(std::string(s.reference) + " " + s.sweep + " seed " +
                   std::to_string(tree.seed) +
                   (tree.shared_first_block ? " shared first block" : "") +
                   (tree.locked ? std::string(" locked ") + tree.locked : ""));
      const Outcome linear = RunWith(kLinear, tree, s.reference, s.sweep);
      for (const SearchFactory* other : {&kIndexed, &kDigest}) {
        const Outcome o = RunWith(*other, tree, s.reference, s.sweep);
        EXPECT_EQ(o.log, linear.log);
        EXPECT_EQ(o.left, linear.left);
        EXPECT_EQ(o.error_code, linear.error_code);
      }
      if (tree.locked == nullptr) {
        EXPECT_GT(linear.log.size(), 7u);  // something was erased
      }
      broken_off += linear.error_code != 0;
    }
  }
  // The locked files are met.
  EXPECT_GT(broken_off, testing::UnderWine() ? 0 : 3);
}

}  // namespace
}  // namespace dupereap
