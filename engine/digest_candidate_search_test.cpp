// What the digests spare: same-size files that differ are read once each,
// not once per pair; files that share their first block are told apart by
// whole-file digests; every pair given is still compared.
#include "engine/digest_candidate_search.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/testing/sweep_harness.h"
#include "dos/dos_error.h"

namespace dupereap {
namespace {

using testing::SweepHarness;

std::string Numbered(int i, size_t size, char fill) {
  std::string text(size, fill);
  const std::string n = std::to_string(i);
  text.replace(text.size() - n.size(), n.size(), n);  // differs at its end
  return text;
}

struct Case {
  const char* name;
  size_t size;
  size_t max_bytes_read_per_file;  // over the whole run
};

TEST(DigestCandidateSearchTest, SameSizeFilesThatDifferAreNotComparedPairwise) {
  const Case cases[] = {
      {"one block", 1000, 1000},
      // First blocks alike: one first-block and one whole-file digest each.
      {"shared first block", 40000, 32768 + 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SweepHarness h;
    const int n = 20;
    for (int i = 0; i < n; ++i) {
      h.drives.WriteFile('c', "ref/R" + std::to_string(i),
                         Numbered(i, c.size, 'a'));
      h.drives.WriteFile('c', "sweep/S" + std::to_string(i),
                         Numbered(i + n, c.size, 'a'));
    }
    // One duplicate: compared byte for byte, then erased.
    h.drives.WriteFile('c', "sweep/DUP", Numbered(7, c.size, 'a'));
    auto search = std::make_unique<DigestCandidateSearch>(h.files, h.yielder);
    const DigestCandidateSearch* digests = search.get();
    h.run.SetCandidateSearch(std::move(search));
    h.ShowFolders("c:\\ref", "c:\\sweep");
    h.button.Click();
    EXPECT_FALSE(h.HostExists('c', "sweep/DUP"));
    EXPECT_EQ(h.Utf8Lines().size(), 8u);  // 5 + identical + erased + end
    EXPECT_GT(digests->FilesDigested(), 0);
    const int64_t files = 2 * n + 1;
    const int64_t comparison = 2 * static_cast<int64_t>(c.size);
    EXPECT_LE(
        h.files.BytesRead(),
        files * static_cast<int64_t>(c.max_bytes_read_per_file) + comparison);
  }
}

// On one folder given as both sides, a file's own row is never compared: a
// file with a single other file of its size meets it without any digest.
TEST(DigestCandidateSearchTest, OwnRowDoesNotCountTowardsDigests) {
  SweepHarness h;
  h.drives.WriteFile('c', "data/P", Numbered(1, 100, 'a'));
  h.drives.WriteFile('c', "data/Q", Numbered(2, 100, 'a'));
  auto search = std::make_unique<DigestCandidateSearch>(h.files, h.yielder);
  const DigestCandidateSearch* digests = search.get();
  h.run.SetCandidateSearch(std::move(search));
  h.ShowFolders("c:\\data", "c:\\data");
  h.button.Click();
  EXPECT_EQ(digests->FilesDigested(), 0);
  EXPECT_TRUE(h.HostExists('c', "data/P"));
  EXPECT_TRUE(h.HostExists('c', "data/Q"));
  EXPECT_EQ(h.Utf8Lines().size(), 6u);  // 5 + end
}

// First blocks are read folder by folder, but only of files that a sweep
// file of their size will meet: a size no sweep file has is never read.
TEST(DigestCandidateSearchTest, OnlyRowsOfSizesTheSweepHasAreDigested) {
  SweepHarness h;
  for (const char* folder : {"A", "B", "C"}) {
    for (int i = 0; i < 2; ++i) {
      for (size_t size : {100, 200, 300}) {
        h.drives.WriteFile('c', std::string("ref/") + folder + "/F" +
                                    std::to_string(size) + "_" +
                                    std::to_string(i),
                           Numbered(i, size, folder[0]));
      }
    }
  }
  h.drives.WriteFile('c', "sweep/S100", Numbered(9, 100, 'x'));
  h.drives.WriteFile('c', "sweep/S200", Numbered(9, 200, 'x'));
  auto search = std::make_unique<DigestCandidateSearch>(h.files, h.yielder);
  const DigestCandidateSearch* digests = search.get();
  h.run.SetCandidateSearch(std::move(search));
  h.options.Set(RunOption::kReferenceSubfolders, true);
  h.ShowFolders("c:\\ref", "c:\\sweep");
  h.button.Click();
  EXPECT_EQ(h.Utf8Lines().size(), 6u);  // nothing identical
  // Six rows of each of the two sizes, and each sweep file once.
  EXPECT_EQ(digests->FilesDigested(), 6 + 6 + 2);
}

TEST(DigestCandidateSearchTest, FileThatCannotBeDigestedIsStillMetAndCompared) {
  SweepHarness h;
  for (int i = 0; i < 3; ++i) {
    h.drives.WriteFile('c', "ref/R" + std::to_string(i), Numbered(i, 100, 'a'));
  }
  h.drives.WriteFile('c', "sweep/S", Numbered(9, 100, 'a'));
  // Refused to every open: the digest gives up, the comparison reports it.
  h.files.FailOn(testing::FileOp::kOpenRead, "c:\\ref\\R1",
                 dos::kSharingViolation);
  h.run.SetCandidateSearch(
      std::make_unique<DigestCandidateSearch>(h.files, h.yielder));
  h.ShowFolders("c:\\ref", "c:\\sweep");
  try {
    h.button.Click();
    ADD_FAILURE() << "the run was not broken off";
  } catch (const IOError& e) {
    EXPECT_EQ(e.Code(), dos::kSharingViolation);
  }
  EXPECT_TRUE(h.HostExists('c', "sweep/S"));
}

// A stop during the digests of a large group takes effect at the walk's
// first candidate, not after every file of the group was read.
TEST(DigestCandidateSearchTest, StopDuringAGroupsDigestsEndsThemEarly) {
  SweepHarness h;
  const int n = 50;
  for (int i = 0; i < n; ++i) {
    h.drives.WriteFile('c', "ref/R" + std::to_string(100 + i),
                       Numbered(i, 100, 'a'));
  }
  h.drives.WriteFile('c', "sweep/S", Numbered(n - 1, 100, 'a'));  // the last
  auto search = std::make_unique<DigestCandidateSearch>(h.files, h.yielder);
  const DigestCandidateSearch* digests = search.get();
  h.run.SetCandidateSearch(std::move(search));
  h.ShowFolders("c:\\ref", "c:\\sweep");
  // Yields: one per scanned folder, the sweep file's digest, then the
  // group's.
  h.yielder.At(5, [&] { h.button.Click(); });
  h.button.Click();
  EXPECT_LT(digests->FilesDigested(), 6);
  EXPECT_TRUE(h.HostExists('c', "sweep/S"));
  const auto lines = h.Utf8Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "処理を中止します");
  EXPECT_EQ(lines.back(), "終了しました");
}

}  // namespace
}  // namespace dupereap
