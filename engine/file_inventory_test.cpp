#include "engine/file_inventory.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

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
  EXPECT_EQ(inv.FileCount(), 0);
  for (int i = 0; i < 5; ++i) Add(inv, "c:\\F" + std::to_string(i), "7");
  EXPECT_EQ(inv.FileCount(), 5);
  inv.Reset();
  EXPECT_EQ(inv.RowCount(), 1);
  EXPECT_EQ(inv.FileCount(), 0);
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

// Paths long enough to live on the heap, so that a cell that moved or was
// freed under a reader shows.
std::string PathOf(int i) {
  return "c:\\some\\deeper\\folder\\F" + std::to_string(i) + ".BIN";
}

TEST(FileInventoryTest, ThousandsOfRowsKeepTheirCellsAndResetDropsThemAll) {
  constexpr int kFiles = 5000;  // cells of several storage blocks
  FileInventory inv;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < kFiles; ++i) Add(inv, PathOf(i), std::to_string(i));
    ASSERT_EQ(inv.RowCount(), kFiles + 1);
    for (int i = 0; i < kFiles; ++i) {
      ASSERT_EQ(inv.Cell(0, i), PathOf(i));
      ASSERT_EQ(inv.Cell(1, i), std::to_string(i));
    }
    EXPECT_EQ(inv.Cell(0, kFiles), "");
    EXPECT_EQ(inv.FindFirst(0, PathOf(kFiles - 1)), kFiles - 1);
    EXPECT_EQ(inv.FindFirst(1, ""), kFiles);
    inv.Reset();
    ASSERT_EQ(inv.RowCount(), 1);
    for (int i = 0; i < kFiles; ++i) inv.AppendRow();
    for (int64_t r = 0; r < inv.RowCount(); ++r) {
      ASSERT_EQ(inv.Cell(0, r), "");
      ASSERT_EQ(inv.Cell(1, r), "");
    }
    inv.Reset();
  }
}

// The run's workers read path cells and other rows' size cells while the
// run overwrites the size cell of a row it used.
TEST(FileInventoryTest, ReadersSeeTheirCellsWhileASizeCellIsOverwritten) {
  constexpr int kFiles = 3000;
  constexpr int kWritten = 1500;  // the row whose size cell changes
  FileInventory inv;
  for (int i = 0; i < kFiles; ++i) Add(inv, PathOf(i), std::to_string(i));
  const std::string& first_path = inv.Cell(0, 0);
  const std::string& last_size = inv.Cell(1, kFiles - 1);
  std::atomic<bool> writing{true};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      do {
        for (int i = t; i < kFiles; i += 4) {
          if (inv.Cell(0, i) != PathOf(i)) ++mismatches;
          if (i != kWritten && inv.Cell(1, i) != std::to_string(i)) {
            ++mismatches;
          }
        }
      } while (writing.load());
    });
  }
  for (int k = 0; k <= 2000; ++k) {
    // Long and short texts by turns: on and off the heap.
    inv.SetCell(1, kWritten,
                k % 2 ? "a size text of some length " + std::to_string(k)
                      : std::to_string(k));
  }
  writing.store(false);
  for (std::thread& r : readers) r.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(first_path, PathOf(0));
  EXPECT_EQ(last_size, std::to_string(kFiles - 1));
  EXPECT_EQ(inv.Cell(1, kWritten), "2000");
}

TEST(FileInventoryTest, CellsOutsideTheTableReadEmptyAndRefuseWrites) {
  FileInventory inv;
  EXPECT_EQ(inv.Cell(0, 5), "");
  EXPECT_THROW(inv.SetCell(0, 1, "x"), std::out_of_range);
  EXPECT_THROW(inv.SetCell(2, 0, "x"), std::out_of_range);
}

}  // namespace
}  // namespace dupereap
