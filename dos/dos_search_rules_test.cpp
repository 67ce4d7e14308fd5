/*
 * Checks the search rules without a disk: a drive table and hand-made entries stand for the host.
 * The cases follow a search from its pattern, through DOS's own entries and the attribute filter,
 * to the handing out of results. Errors are compared as whole error codes, so both the category
 * and the DOS value must agree.
 */
#include "dos/dos_search_rules.h"

#include <gtest/gtest.h>

#include "dos/dos_error.h"

namespace dupereap {
namespace {

using Names = std::vector<std::string>;

std::vector<std::string> NamesOf(const std::vector<SearchRec>& found) {
  std::vector<std::string> names;
  for (const SearchRec& r : found) names.push_back(r.name);
  return names;
}

TEST(DosSearchRulesTest, PatternNamesItsFolderOnItsDriveFromTheCurrentDirectory) {
  // No drive is set as current here; the cases without a drive letter expect 'c', whose directory
  // is WORK.
  DosDriveTable drives({'c', 'd'});
  drives.SetCurrentDirectory('c', {"WORK"});
  struct Case {
    std::string pattern;
    std::error_code error;
    char drive;
    Names folder;
    std::string last;
  } cases[] = {
      {"*.*", {}, 'c', {"WORK"}, "*.*"},
      {"sub\\*.TXT", {}, 'c', {"WORK", "sub"}, "*.TXT"},
      {"..\\x", {}, 'c', {}, "x"},
      {"d:\\a\\b", {}, 'd', {"a"}, "b"},
      {"c:\\", DosError(dos::kPathNotFound), 0, {}, ""},
      {"c:\\work\\", DosError(dos::kPathNotFound), 0, {}, ""},
      {"c:\\a\\\\b", DosError(dos::kPathNotFound), 0, {}, ""},
      {"q:\\*.*", DosError(dos::kInvalidDrive), 0, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    DosResult<SearchRequest> r = ParseSearchPattern(c.pattern, drives);
    EXPECT_EQ(r.error(), c.error);
    // Refused patterns hold no value to read; their other columns are only fillers.
    if (!r.ok()) continue;
    EXPECT_EQ(r->drive, c.drive);
    EXPECT_EQ(r->folder, c.folder);
    EXPECT_EQ(r->last, c.last);
  }
}

TEST(DosSearchRulesTest, DosOwnEntriesAreTheLabelAtARootTheDotsBelowAndNul) {
  // Leaves out faVolumeID, so that each case shows whether the label was asked for: at a root,
  // "*.*" with these bits alone finds nothing.
  const int any = faHidden | faSysFile | faDirectory;
  struct Case {
    bool at_root;
    std::string last;
    int attr;
    Names found;
  } cases[] = {
      {true, "*.*", any | faVolumeID, {"DRIVE_D"}},
      {true, "*.*", faVolumeID, {"DRIVE_D"}},
      {true, "*.*", any, {}},
      {true, "X*", faVolumeID, {}},
      {false, "*.*", any | faVolumeID, {".", ".."}},
      {false, "*.*", faHidden, {}},
      {false, "..", faDirectory, {".."}},
      {false, "nul", 0, {"NUL"}},
      {true, "NUL.TXT", 0, {}},
      {false, "NUL", faVolumeID, {}},
      {false, "N?L", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last + " attr " + std::to_string(c.attr));
    // The order of the names is checked as well, "." before "..".
    EXPECT_EQ(NamesOf(DosOwnEntries('d', c.at_root, c.last, c.attr)), c.found);
  }
}

TEST(DosSearchRulesTest, HiddenSystemAndFolderEntriesOnlyWhereAsked) {
  struct Case {
    uint8_t attributes;
    int attr;
    bool found;
  } cases[] = {
      {faArchive | faReadOnly, 0, true},     {faHidden, 0, false},
      {faHidden, faHidden, true},            {faSysFile, faHidden, false},
      {faDirectory, faHidden | faSysFile, false},
      {faDirectory | faHidden, faDirectory | faHidden, true},
  };
  for (const Case& c : cases) {
    // Every selective bit of an entry must be asked for. Archive and read-only are not selective,
    // so such an entry is found even by 0, while a system file is not found by a search for hidden
    // ones.
    EXPECT_EQ(FoundByAttributes(c.attributes, c.attr), c.found)
        << int(c.attributes) << " for " << c.attr;
  }
  EXPECT_FALSE(SearchesFolderEntries(faVolumeID));
  // The label bit shuts out the folder's entries only when it stands alone.
  EXPECT_TRUE(SearchesFolderEntries(faVolumeID | faDirectory));
}

TEST(DosSearchRulesTest, FoundEntriesAreHandedOutInOrderThenNoMoreFiles) {
  SearchRec rec;
  EXPECT_EQ(StartSearch({}, "*.*", rec), DosError(dos::kNoMoreFiles));
  EXPECT_EQ(StartSearch({}, "A.TXT", rec), DosError(dos::kFileNotFound));
  // Neither failed start stored a state in `rec`, so going on from it reports no more files.
  EXPECT_EQ(NextOfSearch(rec), DosError(dos::kNoMoreFiles));
  // An error code tests false when there is no error, so this asserts success; the first entry is
  // already in `rec` afterwards, before any NextOfSearch.
  ASSERT_FALSE(StartSearch({{"A", faArchive, 3, {}}, {"B", faDirectory, 0, {}}},
                           "*", rec));
  EXPECT_EQ(rec.name, "A");
  EXPECT_EQ(rec.size, 3);
  ASSERT_FALSE(NextOfSearch(rec));
  EXPECT_EQ(rec.name, "B");
  EXPECT_EQ(rec.attr, faDirectory);
  EXPECT_EQ(NextOfSearch(rec), DosError(dos::kNoMoreFiles));
}

}  // namespace
}  // namespace dupereap
