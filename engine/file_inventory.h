// One side's list of files: a two-column table of text cells (column 0 the
// full path, column 1 the size as decimal text), one file per row in the
// order the scan met them, and one empty row after the last file.
//
// Threads: Cell() may be called from several threads at once, and
// concurrently with SetCell(kSizeColumn, row, ...) from one other thread, as
// long as no thread reads the very cell being written (the run's workers read
// path cells and the size cells of other rows while the run overwrites a size
// cell). Reset, AppendRow and SetCell of the path column happen only while no
// other thread reads. A reference returned by Cell() stays valid until the
// next Reset or AppendRow.
//
// Memory: both columns keep their cells in blocks (engine/text_column.h), so
// a row costs its two strings (32 bytes each) and the heap copy of a path
// longer than 15 bytes, with no room over from growth.
#pragma once

#include <cstdint>
#include <string>

#include "engine/text_column.h"

namespace dupereap {

class FileInventory {
 public:
  static constexpr int kPathColumn = 0;
  static constexpr int kSizeColumn = 1;

  FileInventory();

  // Row count 1, every cell empty; nothing of earlier content remains.
  void Reset();
  // Rows, the empty last row included; never below 1.
  int64_t RowCount() const;
  // Files listed: every row but the empty last one.
  int64_t FileCount() const { return RowCount() - 1; }
  // The cell's text; empty for a cell not written since the last reset.
  const std::string& Cell(int column, int64_t row) const;
  void SetCell(int column, int64_t row, const std::string& text);
  // One more row, empty.
  void AppendRow();
  // The lowest row, from 0 up to and including the last (empty) row, whose
  // cell in `column` equals `text` ignoring letter case; -1 when none.
  int64_t FindFirst(int column, const std::string& text) const;

 private:
  TextColumn cells_[2];
};

}  // namespace dupereap
