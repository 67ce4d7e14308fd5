/*
 * Keeps three structures in step: a map from upper-cased size text to group number, the groups
 * with their rows, and the group number of each row. Learn fills all three and comes first, since
 * ExpectSweep marks only groups that already exist and Move writes into the row table.
 * EarnsDigests and GroupId only read.
 */
#include "engine/reference_size_groups.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "text/sjis_text.h"

namespace dupereap {

namespace {

constexpr int kSize = FileInventory::kSizeColumn;

}  // namespace

void ReferenceSizeGroups::Learn(const FileInventory& reference) {
  group_ids_.clear();
  groups_.clear();
  sweep_expected_ = false;
  const int64_t rows = reference.RowCount();
  if (rows > int64_t{std::numeric_limits<Row>::max()}) {
    throw std::length_error("ReferenceSizeGroups: too many rows");
  }
  group_of_row_.assign(static_cast<size_t>(rows), -1);
  for (int64_t row = 0; row < rows; ++row) {
    // Rows come in ascending order, so appending keeps each group sorted, which the binary
    // searches in Move rely on.
    const int32_t id = GroupIdOrNew(UpperCase(reference.Cell(kSize, row)));
    groups_[id].rows.push_back(static_cast<Row>(row));
    group_of_row_[row] = id;
  }
  // Most groups hold a file or two: no room over from their growth.
  for (Group& group : groups_) group.rows.shrink_to_fit();
}

void ReferenceSizeGroups::ExpectSweep(const FileInventory& sweep) {
  // Marks of an earlier sweep go first, so a second call replaces them instead of adding to them.
  for (Group& group : groups_) group.walked = false;
  for (int64_t row = 0; row < sweep.FileCount(); ++row) {
    const int32_t id = GroupId(sweep.Cell(kSize, row));
    if (id >= 0) groups_[id].walked = true;
  }
  sweep_expected_ = true;
}

int32_t ReferenceSizeGroups::GroupId(const std::string& size_text) const {
  auto it = group_ids_.find(UpperCase(size_text));
  return it == group_ids_.end() ? -1 : it->second;
}

int32_t ReferenceSizeGroups::GroupIdOrNew(std::string key) {
  // The group count before the insertion is the number of the group appended below; a known key
  // keeps its old number.
  auto [it, added] =
      group_ids_.emplace(std::move(key), static_cast<int32_t>(groups_.size()));
  if (added) {
    groups_.emplace_back();
    groups_.back().empty_files = it->first == "0";
  }
  return it->second;
}

bool ReferenceSizeGroups::EarnsDigests(int32_t id) const {
  if (id < 0) return false;
  const Group& group = groups_[id];
  if (group.rows.size() < kMinRowsForDigests || group.empty_files) {
    return false;
  }
  // Before the sweep is known every group may be walked.
  return !sweep_expected_ || group.walked;
}

int32_t ReferenceSizeGroups::Move(int64_t row, const std::string& old_text,
                                  const std::string& new_text) {
  const std::string old_key = UpperCase(old_text);
  std::string new_key = UpperCase(new_text);
  if (old_key == new_key) return group_of_row_[row];
  auto old_group = group_ids_.find(old_key);
  if (old_group != group_ids_.end()) {
    Rows& rows = groups_[old_group->second].rows;
    auto it = std::lower_bound(rows.begin(), rows.end(), static_cast<Row>(row));
    if (it != rows.end() && *it == row) rows.erase(it);
  }
  // This may grow groups_ and so invalidate references into it, hence the rows are looked up
  // afresh afterwards.
  const int32_t id = GroupIdOrNew(std::move(new_key));
  Rows& rows = groups_[id].rows;
  // Keeps the rows ascending: row 1 entering {0, 2} gives {0, 1, 2}.
  rows.insert(std::upper_bound(rows.begin(), rows.end(), static_cast<Row>(row)),
              static_cast<Row>(row));
  group_of_row_[row] = id;
  return id;
}

}  // namespace dupereap
