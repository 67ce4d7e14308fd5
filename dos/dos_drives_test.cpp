/*
 * Tests DosDriveTable without touching a disk: FakeWalker plays the host's folders for ChDir, and
 * a lambda plays the process directory for the start. The tests that loop over cases build a new
 * DosDriveTable for each row, so no row inherits the drive or directories an earlier one left.
 * Results are read back through Current and GetDir, which show whether a failed call changed
 * anything.
 */
#include "dos/dos_drives.h"

#include <gtest/gtest.h>

#include <map>

#include "dos/dos_error.h"

namespace dupereap {
namespace {

using Names = std::vector<std::string>;

// A walker over folders that exist as sets of names, listed in upper case
// (as a view lists them), or that answers with one error.
class FakeWalker final : public FolderWalker {
 public:
  std::map<char, std::vector<Names>> folders;  // by drive
  std::error_code error;
  int walks = 0;

  DosResult<Names> ListedFolderNames(char drive,
                                     std::span<const std::string> names) override {
    // Counted before the error is looked at, so that a test can tell a walk that failed from one
    // that was never made.
    ++walks;
    if (error) return error;
    Names listed;
    for (const std::string& n : names) {
      std::string upper = n;
      for (char& c : upper) c = static_cast<char>(std::toupper(c));
      listed.push_back(upper);
    }
    // Only a complete path matches, so each folder a test enters needs its own entry: {} for the
    // root, and {"WORK"} besides {"WORK", "SUB"}.
    for (const Names& f : folders[drive]) {
      if (f == listed) return listed;
    }
    return DosError(dos::kPathNotFound);
  }
};

TEST(DosDriveTableTest, StartsOnDriveCOrTheFirstWithEveryDirectoryAtItsRoot) {
  struct Case {
    std::vector<char> letters;
    char current;
    std::vector<char> folded;
  } cases[] = {
      {{'D', 'c', 'e'}, 'c', {'c', 'd', 'e'}},
      {{'E', 'd'}, 'd', {'d', 'e'}},
      {{}, 0, {}},
  };
  for (const Case& c : cases) {
    DosDriveTable drives(c.letters);
    EXPECT_EQ(drives.Current(), c.current);
    EXPECT_EQ(drives.Letters(), c.folded);
    for (char letter : c.folded) {
      // The table holds letters in lower case but GetDir shows them in upper case: 'c' - 'a' + 'A'
      // gives the 'C' expected here.
      EXPECT_EQ(*drives.GetDir(letter), std::string(1, letter - 'a' + 'A') + ":\\");
    }
  }
  EXPECT_EQ(DosDriveTable({'c'}).GetDir('q').error(), DosError(dos::kInvalidDrive));
}

TEST(DosDriveTableTest, ChDirKeepsTheNamesAsListedAndMovesTheDriveOnlyWhenNamed) {
  struct Case {
    std::string path;
    std::error_code error;
    char current_after;
    std::string c_dir_after;
    std::string d_dir_after;
  } cases[] = {
      {"\\work", {}, 'c', "C:\\WORK", "D:\\"},
      {"work\\sub", {}, 'c', "C:\\WORK\\SUB", "D:\\"},
      {"d:data", {}, 'd', "C:\\", "D:\\DATA"},
      {"D:\\", {}, 'd', "C:\\", "D:\\"},
      {"\\missing", DosError(dos::kPathNotFound), 'c', "C:\\", "D:\\"},
      {"", DosError(dos::kPathNotFound), 'c', "C:\\", "D:\\"},
      {"c:\\a\\\\b", DosError(dos::kPathNotFound), 'c', "C:\\", "D:\\"},
      {"q:\\", DosError(dos::kInvalidDrive), 'c', "C:\\", "D:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DosDriveTable drives({'c', 'd'});
    FakeWalker walker;
    walker.folders['c'] = {{}, {"WORK"}, {"WORK", "SUB"}};
    walker.folders['d'] = {{}, {"DATA"}};
    EXPECT_EQ(drives.ChDir(c.path, walker), c.error);
    EXPECT_EQ(drives.Current(), c.current_after);
    EXPECT_EQ(*drives.GetDir('c'), c.c_dir_after);
    EXPECT_EQ(*drives.GetDir('d'), c.d_dir_after);
  }
}

TEST(DosDriveTableTest, ChDirPassesTheWalksErrorOnAndStaysWhereItWas) {
  DosDriveTable drives({'c', 'd'});
  FakeWalker walker;
  walker.error = DosError(dos::kNotReady);
  // The path names D:, yet the failed walk must leave C: current; the count below shows that the
  // error came from the walker and not from an earlier check.
  EXPECT_EQ(drives.ChDir("d:\\", walker), DosError(dos::kNotReady));
  EXPECT_EQ(drives.Current(), 'c');
  EXPECT_EQ(walker.walks, 1);
}

TEST(DosDriveTableTest, StartFolderIsTheProcessDirectoryWhereItHasADosForm) {
  using Result = DosResult<std::optional<Names>>;
  struct Case {
    const char* what;
    Result names;
    std::string dir;
    std::error_code returned;
  } cases[] = {
      {"has a DOS form", Result(std::optional<Names>(Names{"HOME", "ME"})),
       "C:\\HOME\\ME", {}},
      {"has none", Result(std::optional<Names>()), "C:\\", {}},
      {"a folder on the way unreadable", Result(DosError(dos::kAccessDenied)),
       "C:\\", {}},
      {"memory ran out", Result(DosError(kDosInsufficientMemory)), "C:\\",
       DosError(kDosInsufficientMemory)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DosDriveTable drives({'d', 'c'});
    // Stays 0 if the callback is never called; otherwise it shows which drive was asked about,
    // which must be 'c' although 'd' is given first.
    char asked = 0;
    EXPECT_EQ(drives.StartInProcessDirectory([&](char letter) {
      asked = letter;
      return c.names;
    }),
              c.returned);
    EXPECT_EQ(asked, 'c');
    EXPECT_EQ(*drives.GetDir(0), c.dir);
  }
}

}  // namespace
}  // namespace dupereap
