/*
 * Runs the path walk over a host held in memory and checks the target found, the DOS error and the
 * route taken. The fixture fills a map from host path to entry list, plus a drive table; a look-up
 * parses its path against that table, then goes from view to view through the fake's steps. The
 * fake logs the folders entered and those reported as reached, so a test can tell a right answer
 * from one got by the wrong way. The framework builds a new fixture for each test, so both logs
 * start empty.
 */
#include "dos/dos_path_walk.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos_error.h"
#include "dos/dos_names.h"

namespace dupereap {
namespace {

struct FakeEntry {
  std::string dos_name;
  std::string host_name;
  bool folder = false;
  bool IsFolder() const { return folder; }
};
using FakeView = std::shared_ptr<const std::vector<FakeEntry>>;

// A host whose folders are lists of entries by host path ("/c/a"). It keeps
// no rule of its own about what may be entered: every refusal a test sees
// is the walk's.
class FakeHost {
 public:
  using Path = std::string;
  using View = FakeView;
  using Entry = FakeEntry;

  std::map<std::string, FakeView> folders;
  bool roots_there = true;
  std::vector<std::string> entered;  // "folder <- host name of its entry"
  std::vector<std::string> reached;  // "path: folder"

  // A second call for the same folder replaces its list, while views already handed out keep the
  // old one alive.
  void Add(const std::string& folder, std::vector<FakeEntry> entries) {
    folders[folder] = std::make_shared<std::vector<FakeEntry>>(entries);
  }

  std::string Root(char drive) const { return std::string("/") + drive; }
  DosResult<FakeView> RootView(char drive) {
    if (!roots_there) return DosError(dos::kNotReady);
    return ViewOf(Root(drive));
  }
  static DosResult<const FakeEntry*> Find(char /*drive*/,
                                          const std::string& /*folder*/,
                                          bool /*at_root*/,
                                          const FakeView& view,
                                          std::string_view name) {
    for (const FakeEntry& e : *view) {
      // The pointer leads into the list `view` shares, so it is good only while a view holds that
      // list. WalkDosFolders therefore replaces its view only after ViewOfEntry has used the
      // entry.
      if (NameKey(e.dos_name) == NameKey(name)) return &e;
    }
    // A missing name is a success holding null; the caller picks the error, path not found on the
    // way and file not found for the last name.
    return static_cast<const FakeEntry*>(nullptr);
  }
  DosResult<FakeView> ViewOfEntry(char /*drive*/, const std::string& folder,
                                  const FakeEntry& entry) {
    entered.push_back(folder + " <- " + entry.host_name);
    return ViewOf(folder);
  }
  static std::string Join(const std::string& folder, const FakeEntry& e) {
    return folder + "/" + e.host_name;
  }
  void Reached(const std::string& path, char /*drive*/,
               const std::string& folder, const FakeView& /*view*/,
               bool at_root) {
    reached.push_back(path + ": " + folder + (at_root ? " (root)" : ""));
  }

 private:
  // Any folder asked for has a view, empty when it holds nothing.
  FakeView ViewOf(const std::string& folder) const {
    // A file's path would get an empty view too, so "c:\f.txt\x" would end in file not found if
    // the walk did not test IsFolder.
    auto it = folders.find(folder);
    return it != folders.end() ? it->second
                               : std::make_shared<std::vector<FakeEntry>>();
  }
};

class DosPathWalkTest : public ::testing::Test {
 protected:
  DosPathWalkTest() : drives_({'c', 'd'}) {
    // DOS and host names differ in letter case, so a result shows which of the two was used. Drive
    // d gets no entries: its root is an empty view.
    host_.Add("/c", {{"A", "a", true}, {"F.TXT", "f.txt"}});
    host_.Add("/c/a", {{"SUB", "Sub", true}, {"X.DAT", "x.dat"}});
    // Makes "x.dat" lead to /c/a and "..\f.txt" to /c.
    drives_.SetCurrentDirectory('c', {"A"});
  }

  DosResult<DosTargetOf<FakeHost>> Locate(const std::string& path,
                                          PathKind kind = PathKind::kNamesFile) {
    return LocateDosPath(host_, drives_, path, kind);
  }

  FakeHost host_;
  DosDriveTable drives_;
};

TEST_F(DosPathWalkTest, PathsNameWhatTheListedNamesLeadTo) {
  constexpr auto kFile = PathKind::kNamesFile;
  constexpr auto kFolder = PathKind::kMayNameFolder;
  struct Case {
    const char* path;
    PathKind kind;
    int error;                // the DOS code, or 0
    const char* host_path;    // when found
    const char* parent_host;  // when found
    bool is_root = false;
    bool is_nul = false;
  };
  // The order of refusals shows in pairs: "q:\a\" fails on its last separator before the unknown
  // drive is noticed, "q:\x" on the drive. NUL is found only in a folder the walk can enter, so
  // "c:\missing\nul" is path not found.
  const Case cases[] = {
      {"c:\\a\\x.dat", kFile, 0, "/c/a/x.dat", "/c/a"},
      {"C:/A/X.DAT", kFile, 0, "/c/a/x.dat", "/c/a"},
      {"x.dat", kFile, 0, "/c/a/x.dat", "/c/a"},
      {"..\\f.txt", kFile, 0, "/c/f.txt", "/c"},
      {"c:\\..\\..\\f.txt", kFile, 0, "/c/f.txt", "/c"},
      {"c:\\a\\sub\\", kFolder, 0, "/c/a/Sub", "/c/a"},
      {"c:\\", kFile, 0, "/c", "", true},
      {"d:", kFile, 0, "/d", "", true},
      {"c:\\a\\nul", kFile, 0, "", "/c/a", false, true},
      {"c:\\a\\sub\\", kFile, dos::kPathNotFound, "", ""},
      {"q:\\a\\", kFile, dos::kPathNotFound, "", ""},
      {"q:\\x", kFile, dos::kInvalidDrive, "", ""},
      {"", kFile, dos::kPathNotFound, "", ""},
      {"c:\\a\\\\x.dat", kFile, dos::kPathNotFound, "", ""},
      {"c:\\a\\missing", kFile, dos::kFileNotFound, "", ""},
      {"c:\\missing\\x.dat", kFile, dos::kPathNotFound, "", ""},
      {"c:\\f.txt\\x", kFile, dos::kPathNotFound, "", ""},
      {"c:\\f.txt\\nul", kFile, dos::kPathNotFound, "", ""},
      {"c:\\missing\\nul", kFile, dos::kPathNotFound, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const DosResult<DosTargetOf<FakeHost>> t = Locate(c.path, c.kind);
    if (c.error != 0) {
      EXPECT_EQ(t.error(), DosError(c.error));
      continue;
    }
    ASSERT_TRUE(t.ok()) << t.error().value();
    // A path without a drive is expected on c, and "C:" comes back in lower case.
    EXPECT_EQ(t->drive, c.path[0] == 'd' ? 'd' : 'c');
    EXPECT_EQ(t->host_path, c.host_path);
    EXPECT_EQ(t->parent_host, c.parent_host);
    EXPECT_EQ(t->is_root, c.is_root);
    EXPECT_EQ(t->is_nul, c.is_nul);
    if (!c.is_root && !c.is_nul) {
      EXPECT_EQ(host_.Join(t->parent_host, t->entry), t->host_path);
    }
  }
}

TEST_F(DosPathWalkTest, EachFolderIsEnteredThroughTheEntryItsParentListed) {
  // Typed as "a" and "sub", the names are collected as the views list them, while the host path is
  // built from the host names. The temporary vector lives until the call returns, as long as the
  // span needs it.
  const auto walk = WalkDosFolders(
      host_, 'c', std::vector<std::string>{"a", "sub"}, true);
  ASSERT_TRUE(walk.ok());
  EXPECT_EQ(walk->host, "/c/a/Sub");
  EXPECT_EQ(walk->names, (std::vector<std::string>{"A", "SUB"}));
  EXPECT_EQ(host_.entered,
            (std::vector<std::string>{"/c/a <- a", "/c/a/Sub <- Sub"}));
}

TEST_F(DosPathWalkTest, ARootThatIsNotThereIsNotReadyForEveryPathOnIt) {
  host_.roots_there = false;
  // "x.dat" fails as well, since its walk through the current directory also starts at the root's
  // view.
  for (const char* path : {"c:\\", "c:\\f.txt", "c:\\a\\x.dat", "x.dat"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Locate(path).error(), DosError(dos::kNotReady));
  }
  EXPECT_EQ(WalkDosFolders(host_, 'c', {}).error(), DosError(dos::kNotReady));
}

TEST_F(DosPathWalkTest, TheHostHearsOfTheLastNamesFolderOnlyWhenTheWalkGotThere) {
  for (const char* path :
       {"c:\\a\\x.dat", "c:\\f.txt", "c:\\", "c:\\missing\\x", "c:\\a\\nul"}) {
    (void)Locate(path);
  }
  // "c:\" has no last name and "c:\missing\x" stops on the way, so neither is reported. The NUL
  // path is, because the report comes before the last name is looked at.
  EXPECT_EQ(host_.reached,
            (std::vector<std::string>{"c:\\a\\x.dat: /c/a", "c:\\f.txt: /c (root)",
                                      "c:\\a\\nul: /c/a"}));
}

}  // namespace
}  // namespace dupereap
