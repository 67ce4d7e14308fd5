// Folders a scan cannot read: the scan goes on past them as it always did,
// and whoever listens hears of each, once, with the cause; the log stays as
// it is.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "engine/list_files.h"
#include "engine/sweep_run.h"
#include "engine/testing/sweep_harness.h"
#include "text/cp932.h"

namespace dupereap {
namespace {

using testing::FileOp;
using testing::SweepHarness;
using Told = std::vector<std::pair<std::string, int>>;

class NotReadEvents : public RunEvents {
 public:
  void FolderNotRead(const std::string& folder, int dos_code) override {
    told.emplace_back(folder, dos_code);
  }
  Told told;
};

TEST(FoldersNotRead, TheScanTellsEachFolderItCouldNotRead) {
  const struct Case {
    const char* what;
    const char* pattern;  // the search refused, "" for none
    int code;
    Told told;
    std::vector<std::string> listed;
  } cases[] = {
      {"access denied",
       "c:\\w\\BAD\\*.*",
       dos::kAccessDenied,
       {{"c:\\w\\BAD", dos::kAccessDenied}},
       {"c:\\w\\A", "c:\\w\\Z"}},
      {"descriptors short",
       "c:\\w\\BAD\\*.*",
       dos::kTooManyOpenFiles,
       {{"c:\\w\\BAD", dos::kTooManyOpenFiles}},
       {"c:\\w\\A", "c:\\w\\Z"}},
      {"gone since its parent was listed",
       "c:\\w\\BAD\\*.*",
       dos::kPathNotFound,
       {{"c:\\w\\BAD", dos::kPathNotFound}},
       {"c:\\w\\A", "c:\\w\\Z"}},
      {"drive not ready",
       "c:\\w\\BAD\\*.*",
       dos::kNotReady,
       {{"c:\\w\\BAD", dos::kNotReady}},
       {"c:\\w\\A", "c:\\w\\Z"}},
      {"the folder listed itself",
       "c:\\w\\*.*",
       dos::kAccessDenied,
       {{"c:\\w", dos::kAccessDenied}},
       {}},
      {"an empty folder is none",
       "",
       0,
       {},
       {"c:\\w\\A", "c:\\w\\BAD\\X", "c:\\w\\Z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SweepHarness h;
    h.drives.WriteFile('c', "w/A", "a");
    h.drives.WriteFile('c', "w/BAD/X", "x");
    h.drives.MakeFolder('c', "w/EMPTY");
    h.drives.WriteFile('c', "w/Z", "z");
    if (*c.pattern != '\0') {
      h.files.FailOn(FileOp::kFindFirst, c.pattern, c.code);
    }
    FileInventory inventory;
    Told told;
    ListFiles(h.files, h.yielder, "c:\\w", inventory, true,
              [&told](const std::string& folder, int code) {
                told.emplace_back(folder, code);
              });
    EXPECT_EQ(told, c.told);
    std::vector<std::string> listed;
    for (int64_t row = 0; row < inventory.FileCount(); ++row) {
      listed.push_back(inventory.Cell(FileInventory::kPathColumn, row));
    }
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(h.files.OpenSearches(), 0);
  }
}

// A run tells each folder not read once, though both sides list it, counts
// it, and logs what it logged before: the folder's files are simply not
// there for it.
TEST(FoldersNotRead, ARunTellsEachOnceAndLogsAsBefore) {
  const auto run = [](bool refused, Told& told,
                      std::vector<SweepRun::FolderNotRead>& kept,
                      int64_t& counted) {
    SweepHarness h;
    h.drives.WriteFile('c', "top/A", "same");
    h.drives.WriteFile('c', "top/sweep/A", "same");
    h.drives.WriteFile('c', "top/sweep/SHUT/B", "same");
    if (refused) {
      h.files.FailOn(FileOp::kFindFirst, "c:\\top\\sweep\\SHUT\\*.*",
                     dos::kAccessDenied);
    } else {
      // The same disk without the folder: what the log must then be.
      std::filesystem::remove_all(h.drives.HostPath('c', "top/sweep/SHUT"));
    }
    NotReadEvents events;
    h.run.SetEvents(&events);
    // The reference holds the sweep folder: both scans meet SHUT.
    h.ShowFolders("c:\\top", "c:\\top\\sweep");
    h.button.Click();
    told = events.told;
    kept = h.run.FoldersNotRead();
    counted = h.run.Totals().folders_not_read;
    EXPECT_TRUE(h.HostExists('c', "top/A"));
    EXPECT_FALSE(h.HostExists('c', "top/sweep/A"));
    if (refused) {
      EXPECT_TRUE(h.HostExists('c', "top/sweep/SHUT/B"));
    }
    return h.Utf8Lines();
  };
  Told told, none;
  std::vector<SweepRun::FolderNotRead> kept, kept_none;
  int64_t counted = 0, counted_none = 0;
  const std::vector<std::string> log = run(true, told, kept, counted);
  const std::vector<std::string> plain =
      run(false, none, kept_none, counted_none);
  EXPECT_EQ(log, plain);
  EXPECT_EQ(told, (Told{{"c:\\top\\sweep\\SHUT", dos::kAccessDenied}}));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].folder, "c:\\top\\sweep\\SHUT");
  EXPECT_EQ(kept[0].dos_code, dos::kAccessDenied);
  EXPECT_EQ(counted, 1);
  EXPECT_EQ(none, Told{});
  EXPECT_EQ(counted_none, 0);
}

}  // namespace
}  // namespace dupereap
