// Where a search puts the leftovers of interrupted erasures back: only in
// the put-back scope (the sweep folder, and below it with its subfolders),
// everywhere until one is set; elsewhere a leftover stays as it is, left
// out. Where the services only tell (a preview), the views show it as put
// back there alone. A leftover whose own name is itself of the form is never
// put back, so it is told once, as left out, however often it is listed.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

namespace fs = std::filesystem;
using testing::SearchNames;
using testing::TempDrives;

constexpr char kLeftover[] = ".dupereap-erasing-0123456789abcdef-x.txt";

struct Told {
  std::map<std::string, LeftOutCause> left_out;
  std::vector<PutBackEntry> put_back;
};

void Watch(FileServices& files, Told& told) {
  files.SetLeftOutObserver(
      [&told](const LeftOutEntry& e) { told.left_out[e.host_path] = e.cause; });
  files.SetPutBackObserver(
      [&told](const PutBackEntry& e) { told.put_back.push_back(e); });
}

TEST(FileServicesPutBackScopeTest, LeftoversGoBackInTheScopeAlone) {
  const std::vector<std::string> folders = {"s", "s/sub", "s/sub/deeper",
                                            "other", "sibling"};
  const struct Case {
    const char* name;
    bool set;  // SetPutBackScope called
    const char* scope;
    bool with_subfolders;
    std::set<std::string> back;  // the folders whose leftover goes back
  } cases[] = {
      {"not set: everywhere", false, "", false,
       {"s", "s/sub", "s/sub/deeper", "other", "sibling"}},
      {"the folder alone", true, "c:\\s", false, {"s"}},
      {"the folder and below", true, "c:\\S", true,
       {"s", "s/sub", "s/sub/deeper"}},
      {"a subfolder and below", true, "c:\\s\\sub\\", true,
       {"s/sub", "s/sub/deeper"}},
      {"nowhere", true, "", true, {}},
      {"a folder that is not there", true, "c:\\gone", true, {}},
      {"a file", true, "c:\\s\\plain.txt", true, {}},
  };
  for (const bool only_told : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (only_told ? ", only told" : ""));
      TempDrives drives{"c"};
      for (const std::string& folder : folders) {
        drives.WriteFile('c', folder + "/" + kLeftover, folder);
      }
      drives.WriteFile('c', "s/plain.txt", "plain");
      drives.WriteFile('c', "sibling/x.txt", "taken");  // and stays so
      std::unique_ptr<FileServices> files = drives.MakeServices();
      Told told;
      Watch(*files, told);
      if (only_told) files->SetPutBackLeftovers(false);
      if (c.set) files->SetPutBackScope(c.scope, c.with_subfolders);
      for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        std::string dos = "c:\\" + folder;
        for (char& ch : dos) ch = ch == '/' ? '\\' : ch;
        const std::vector<std::string> listed =
            SearchNames(*files, dos + "\\*.*", faAnyFile & ~faVolumeID);
        const std::string temp = drives.HostPath('c', folder + "/" + kLeftover);
        const std::string own = drives.HostPath('c', folder + "/x.txt");
        // A taken name keeps it out wherever it is.
        const bool back = c.back.count(folder) != 0 && folder != "sibling";
        EXPECT_EQ(std::count(listed.begin(), listed.end(), "x.txt"),
                  back || folder == "sibling" ? 1 : 0);
        EXPECT_EQ(fs::exists(temp), !back || only_told);
        EXPECT_EQ(told.left_out.count(temp), back ? 0u : 1u);
        if (back) {
          EXPECT_EQ(testing::ReadAllThrough(*files, dos + "\\x.txt"), folder);
        }
        const size_t told_back = std::count_if(
            told.put_back.begin(), told.put_back.end(),
            [&](const PutBackEntry& e) {
              return e.temp_host_path == temp && e.host_path == own &&
                     e.done == !only_told;
            });
        EXPECT_EQ(told_back, back ? 1u : 0u);
      }
    }
  }
}

// Its own name of the form itself: going back under it would only leave it
// out again (and a later search would put it back once more, one file told
// both put back and not). It stays, told left out, listed as often as the
// folder is, with its own name free.
TEST(FileServicesPutBackScopeTest, LeftoverOfALeftoversNameIsNeverPutBack) {
  const std::string nested =
      std::string(".dupereap-erasing-fedcba9876543210-") + kLeftover;
  for (const bool only_told : {false, true}) {
    SCOPED_TRACE(only_told ? "only told" : "putting back");
    TempDrives drives{"c"};
    drives.WriteFile('c', "f/" + nested, "mine");
    std::unique_ptr<FileServices> files = drives.MakeServices();
    if (only_told) files->SetPutBackLeftovers(false);
    Told told;
    Watch(*files, told);
    for (int listing = 0; listing < 3; ++listing) {
      EXPECT_EQ(SearchNames(*files, "c:\\f\\*.*", faAnyFile & ~faVolumeID),
                (std::vector<std::string>{".", ".."}));
    }
    EXPECT_TRUE(told.put_back.empty());
    EXPECT_EQ(told.left_out, (std::map<std::string, LeftOutCause>{
                                 {drives.HostPath('c', "f/" + nested),
                                  LeftOutCause::kInterruptedErasure}}));
    EXPECT_TRUE(fs::exists(drives.HostPath('c', "f/" + nested)));
    EXPECT_FALSE(fs::exists(drives.HostPath('c', std::string("f/") + kLeftover)));
  }
}

}  // namespace
}  // namespace dupereap
