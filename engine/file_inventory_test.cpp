#include "engine/file_inventory.h"

#include <gtest/gtest.h>

namespace dupereap {
namespace {

void Add(FileInventory& inv, const std::string& path, const std::string& size) {
  const int64_t row = inv.RowCount() - 1;
  inv.SetCell(0, row, path);
  inv.SetCell(1, row, size);
  inv.AppendRow();
}

TEST(FileInventoryTest, ResetLeavesNothingOfAnEarlierScan) {
  FileInventory inv;
  EXPECT_EQ(inv.RowCount(), 1);
  for (int i = 0; i < 5; ++i) Add(inv, "c:\\F" + std::to_string(i), "7");
  inv.Reset();
  EXPECT_EQ(inv.RowCount(), 1);
  // Rows that appends bring back are empty, unlike a grid whose row count
  // was only lowered.
  for (int i = 0; i < 5; ++i) inv.AppendRow();
  for (int64_t r = 0; r < inv.RowCount(); ++r) {
    EXPECT_EQ(inv.Cell(0, r), "");
    EXPECT_EQ(inv.Cell(1, r), "");
  }
  EXPECT_EQ(inv.FindFirst(1, "7"), -1);
}

TEST(FileInventoryTest, FindFirstIgnoresLetterCaseAndSeesTheEmptyLastRow) {
  FileInventory inv;
  Add(inv, "c:\\work\\A.TXT", "10");
  Add(inv, "c:\\work\\B.TXT", "20");
  Add(inv, "c:\\work\\C.TXT", "10");
  struct Case {
    int column;
    std::string text;
    int64_t row;
  };
  const Case cases[] = {
      {1, "10", 0},               // the lower of two rows
      {1, "30", -1},              // nowhere
      {0, "C:\\WORK\\b.txt", 1},  // another letter case
      {0, "c:\\work\\B.TX", -1},  // not the same length
      {1, "", 3},                 // the empty last row counts
      {0, "c:\\work\\A.TXT ", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(inv.FindFirst(c.column, c.text), c.row);
  }
}

TEST(FileInventoryTest, CellsOutsideTheTableReadEmptyAndRefuseWrites) {
  FileInventory inv;
  EXPECT_EQ(inv.Cell(0, 5), "");
  EXPECT_THROW(inv.SetCell(0, 1, "x"), std::out_of_range);
  EXPECT_THROW(inv.SetCell(2, 0, "x"), std::out_of_range);
}

}  // namespace
}  // namespace dupereap
