/*
 * Holds the scanned files as parallel text columns, one cell per row in each. Reset leaves a
 * single empty row, and AppendRow lengthens all columns together so that they stay equally long.
 */
#include "engine/file_inventory.h"

#include <stdexcept>

#include "text/sjis_text.h"

namespace dupereap {

namespace {

// Static because Cell returns a reference, which must stay valid after the call.
const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

void CheckColumn(int column) {
  if (column != FileInventory::kPathColumn &&
      column != FileInventory::kSizeColumn) {
    throw std::out_of_range("FileInventory: no such column");
  }
}

}  // namespace

FileInventory::FileInventory() { Reset(); }

void FileInventory::Reset() {
  // Clearing drops every cell of an earlier scan (and its room), so rows
  // that later appends bring back start empty.
  for (auto& column : cells_) {
    column.Clear();
    column.Append();
  }
}

int64_t FileInventory::RowCount() const { return cells_[0].size(); }

// A row outside the table reads as empty text, whereas SetCell raises for it; a wrong column
// raises in both.
const std::string& FileInventory::Cell(int column, int64_t row) const {
  CheckColumn(column);
  if (row < 0 || row >= RowCount()) return EmptyText();
  return cells_[column][row];
}

void FileInventory::SetCell(int column, int64_t row, const std::string& text) {
  CheckColumn(column);
  if (row < 0 || row >= RowCount()) {
    throw std::out_of_range("FileInventory: row outside the table");
  }
  cells_[column][row] = text;
}

void FileInventory::AppendRow() {
  for (auto& column : cells_) column.Append();
}

// Scans from row 0 and gives the lowest match, or -1. Empty text matches the first empty cell.
int64_t FileInventory::FindFirst(int column, const std::string& text) const {
  CheckColumn(column);
  const TextColumn& cells = cells_[column];
  for (int64_t row = 0; row < cells.size(); ++row) {
    if (EqualIgnoringCase(cells[row], text)) return row;
  }
  return -1;
}

}  // namespace dupereap
