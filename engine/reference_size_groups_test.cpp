// The size groups of the reference and which of them earn digests: the one
// rule the digest search and the workers both follow.
#include "engine/reference_size_groups.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace dupereap {
namespace {

using Rows = ReferenceSizeGroups::Rows;

FileInventory Inventory(const std::vector<std::string>& sizes) {
  FileInventory inv;
  for (const std::string& size : sizes) {
    const int64_t row = inv.FileCount();
    inv.SetCell(FileInventory::kPathColumn, row, "c:\\F" + std::to_string(row));
    inv.SetCell(FileInventory::kSizeColumn, row, size);
    inv.AppendRow();
  }
  return inv;
}

TEST(ReferenceSizeGroupsTest, GroupsHoldTheirRowsInOrderIgnoringLetterCase) {
  const FileInventory reference = Inventory({"5", "7x", "5", "7X", "5"});
  ReferenceSizeGroups groups;
  groups.Learn(reference);
  EXPECT_EQ(groups.GroupRows(groups.GroupId("5")), (Rows{0, 2, 4}));
  EXPECT_EQ(groups.GroupId("7x"), groups.GroupId("7X"));
  EXPECT_EQ(groups.GroupRows(groups.GroupId("7x")), (Rows{1, 3}));
  // The empty last row is indexed too, as a find first sees it.
  EXPECT_EQ(groups.GroupRows(groups.GroupId("")), (Rows{5}));
  EXPECT_EQ(groups.GroupId("6"), -1);
  EXPECT_EQ(groups.GroupOfRow(3), groups.GroupId("7x"));
}

TEST(ReferenceSizeGroupsTest, WhichGroupsEarnDigests) {
  struct Case {
    const char* name;
    std::vector<std::string> reference;
    const std::vector<std::string>* sweep;  // null: not known yet
    const char* size;
    bool earns;
  };
  const std::vector<std::string> sweep = {"5", "0", "9"};
  const Case cases[] = {
      {"two rows", {"5", "5"}, &sweep, "5", true},
      {"one row", {"5", "6"}, &sweep, "5", false},
      {"empty files", {"0", "0", "0"}, &sweep, "0", false},
      {"no sweep file of its size", {"6", "6", "6"}, &sweep, "6", false},
      {"sweep not known yet", {"6", "6"}, nullptr, "6", true},
      {"empty files, sweep not known", {"0", "0"}, nullptr, "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileInventory reference = Inventory(c.reference);
    ReferenceSizeGroups groups;
    groups.Learn(reference);
    if (c.sweep != nullptr) groups.ExpectSweep(Inventory(*c.sweep));
    EXPECT_EQ(groups.EarnsDigests(groups.GroupId(c.size)), c.earns);
  }
  ReferenceSizeGroups groups;
  EXPECT_FALSE(groups.EarnsDigests(-1));
}

// A mark of use moves a row out of its group: the group is counted as it is
// now, and a group first made by a move has no sweep file of its size.
TEST(ReferenceSizeGroupsTest, MovedRowsLeaveTheirGroupAndItsDigests) {
  const FileInventory reference = Inventory({"5", "5", "5"});
  ReferenceSizeGroups groups;
  groups.Learn(reference);
  groups.ExpectSweep(Inventory({"5", "-1"}));
  const int32_t five = groups.GroupId("5");
  EXPECT_EQ(groups.Move(1, "5", "5"), five);  // alike: nothing moves
  EXPECT_EQ(groups.GroupRows(five), (Rows{0, 1, 2}));
  const int32_t mark = groups.Move(1, "5", "-1");
  EXPECT_EQ(mark, groups.GroupId("-1"));
  EXPECT_EQ(groups.GroupOfRow(1), mark);
  EXPECT_EQ(groups.GroupRows(five), (Rows{0, 2}));
  EXPECT_TRUE(groups.EarnsDigests(five));
  groups.Move(0, "5", "-1");
  EXPECT_EQ(groups.GroupRows(mark), (Rows{0, 1}));
  EXPECT_FALSE(groups.EarnsDigests(five));
  EXPECT_FALSE(groups.EarnsDigests(mark));
}

TEST(ReferenceSizeGroupsTest, TheSweepFilesOwnRowDoesNotCountTowardsDigests) {
  struct Case {
    size_t rows;
    bool own_among;
    bool spare;
  };
  const Case cases[] = {
      {1, false, false}, {1, true, false}, {2, false, true},
      {2, true, false},  {3, true, true},  {3, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + (c.own_among ? " own" : ""));
    EXPECT_EQ(ReferenceSizeGroups::DigestsSpareComparisons(c.rows, c.own_among),
              c.spare);
  }
}

}  // namespace
}  // namespace dupereap
