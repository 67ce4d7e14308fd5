// The preview (dos/preview_file_services.h) against the real services, each
// on its own copy of one tree: the preview must answer what the real
// services answer after the same calls, and its copy must stay as it was.
//
// Whole sweep runs over random trees, with entries the DOS view leaves out:
// the real run's log line for line, but for the lines that tell an erasure
// or a folder's removal, which say that they would be done. The single
// calls are preview_call_sequences_test.cpp; what both hold of the disk,
// preview_differential_fixture.h.
#include "dos/preview_file_services.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "dos/testing/temp_drives.h"
#include "dos/testing/under_wine.h"
#include "engine/run_messages.h"
#include "engine/testing/random_sweep_cases.h"
#include "engine/testing/sweep_harness.h"
#include "text/sjis_text.h"
#include "engine/preview_differential_fixture.h"

namespace dupereap {
namespace {

using namespace preview_differential_testing;
using testing::IOErrorCodeOf;
using namespace testing::random_sweeps;
using testing::SweepHarness;
using testing::TempDrives;

// ---------------------------------------------------------------------------
// Whole sweeps

// What the real runs did, so that the trees are known to reach every change
// the preview stands in for.
struct Reached {
  int erased_plain = 0;   // files without attributes
  int erased_forced = 0;  // read-only, hidden or system files
  int folders_removed = 0;
  int not_erased = 0;
  // Folders that an entry left out of the view kept: all their files went.
  int kept_by_unseen = 0;
  // Leftovers of interrupted erasures the real run put back, those of them
  // it then erased, and those it left under their temporary names.
  int put_back = 0;
  int put_back_and_erased = 0;
  int leftovers_kept = 0;
};

// What became of the leftovers of `c` in the real run `h`.
void CountLeftovers(const SweepHarness& h, const SweepCase& c,
                    Reached& reached) {
  const std::vector<std::string>& lines = h.log.History();
  for (const LeftoverFile& l : c.tree.leftovers) {
    if (h.HostExists('c', l.path)) {
      ++reached.leftovers_kept;
      continue;
    }
    ++reached.put_back;
    const std::string folder = l.path.substr(0, l.path.rfind('/'));
    const std::string temp = l.path.substr(folder.size() + 1);
    const std::string own = temp.substr(temp.find('-', 18) + 1);
    const std::string erasure =
        UpperCase(FileErasedLine(DosPath(folder + "/" + own)));
    if (std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
          return UpperCase(line) == erasure;
        })) {
      ++reached.put_back_and_erased;
    }
  }
}

void Count(const std::vector<std::string>& lines, const SweepCase& c,
           Reached& reached) {
  const std::string erased = FileErasedLine("");
  const std::string not_erased = EraseFailedLine("");
  for (const std::string& line : lines) {
    if (line.ends_with(not_erased)) ++reached.not_erased;
    if (!line.ends_with(erased)) continue;
    const std::string path =
        UpperCase(line.substr(0, line.size() - erased.size()));
    for (const std::string& folder : c.tree.folders) {
      if (UpperCase(DosPath(folder)) == path) ++reached.folders_removed;
    }
    for (const TreeFile& f : c.tree.files) {
      if (UpperCase(DosPath(f.path)) != path) continue;
      const bool forced = (f.attr & (faReadOnly | faHidden | faSysFile)) != 0 ||
                          f.path.find("/.") != std::string::npos;
      ++(forced ? reached.erased_forced : reached.erased_plain);
    }
  }
  if (!c.remove_empty_folders) return;
  std::set<std::string> folders_holding_unseen;
  for (const UnseenEntry& u : c.tree.unseen) {
    folders_holding_unseen.insert(u.path.substr(0, u.path.rfind('/')));
  }
  for (const std::string& folder : folders_holding_unseen) {
    bool all_gone = true;
    int files = 0;
    for (const TreeFile& f : c.tree.files) {
      if (!f.path.starts_with(folder + "/")) continue;
      ++files;
      const std::string erasure = UpperCase(FileErasedLine(DosPath(f.path)));
      all_gone = all_gone && std::any_of(lines.begin(), lines.end(),
                                         [&](const std::string& line) {
                                           return UpperCase(line) == erasure;
                                         });
    }
    if (files > 0 && all_gone) ++reached.kept_by_unseen;
  }
}

// The real run's line a preview's line stands for: one that tells an
// erasure or a folder's removal that would be done tells it done.
std::string AsTheRealRunWritesIt(const std::string& preview_line) {
  const std::string would = PreviewErasedLine("");
  if (!preview_line.ends_with(would)) return preview_line;
  const std::string path =
      preview_line.substr(0, preview_line.size() - would.size());
  // The two lines of a file and of a folder are one text either way.
  return FileErasedLine(path);
}

std::vector<std::string> AsTheRealRunWritesThem(
    const std::vector<std::string>& preview_lines) {
  std::vector<std::string> real;
  for (const std::string& line : preview_lines) {
    real.push_back(AsTheRealRunWritesIt(line));
  }
  return testing::ToUtf8Lines(real);
}

TEST(PreviewDifferentialTest, SweepLogsAgreeAndThePreviewedTreeStaysAsItWas) {
  if (testing::WineHidesDotFiles()) GTEST_SKIP() << kDotFilesHidden;
  Reached reached;
  for (uint32_t seed = 1; seed <= 100; ++seed) {
    std::mt19937 random(seed);
    SweepCase c = RandomSweepCase(random);
    AddUnseenEntries(random, c);
    // The trees past the first fifty hold leftovers of interrupted
    // erasures too, which the real run puts back and the preview shows so.
    if (seed > 50) AddLeftovers(random, c);
    SCOPED_TRACE("tree " + std::to_string(seed) + ": " + Describe(c));
    // Each harness has its own temporary drive c:, so the DOS paths agree.
    SweepHarness real("c");
    SweepHarness preview("c", {}, MakePreview);
    Prepare(real, c);
    Prepare(preview, c);
    preview.run.SetErasureMode(ErasureMode::kPreview);
    const DiskSnapshot before = SnapshotOf(preview.drives.HostPath('c'));

    real.button.Click();
    preview.button.Click();

    // No line of the preview's but those it marks tells what the real run
    // does: the marked ones are the real run's once read back.
    for (const std::string& line : preview.log.History()) {
      EXPECT_FALSE(line.ends_with(FileErasedLine("")))
          << "a preview's line tells of a change done";
    }
    EXPECT_EQ(AsTheRealRunWritesThem(preview.log.Lines()), real.Utf8Lines());
    // The end-of-run refresh finds the same folders gone.
    EXPECT_EQ(preview.view1.CurrentFolder(), real.view1.CurrentFolder());
    EXPECT_EQ(preview.view2.CurrentFolder(), real.view2.CurrentFolder());
    EXPECT_EQ(SnapshotOf(preview.drives.HostPath('c')), before);
    if (seed <= 50) Count(real.log.History(), c, reached);
    CountLeftovers(real, c, reached);
  }
  EXPECT_GE(reached.erased_plain, 20);
  EXPECT_GE(reached.erased_forced, 8);
  EXPECT_GE(reached.folders_removed, 8);
  EXPECT_GE(reached.not_erased, 8);
#ifndef _WIN32
  EXPECT_GE(reached.kept_by_unseen, 3);
  EXPECT_GE(reached.put_back, 25);
  EXPECT_GE(reached.put_back_and_erased, 8);
  EXPECT_GE(reached.leftovers_kept, 30);
#endif
}

}  // namespace
}  // namespace dupereap
