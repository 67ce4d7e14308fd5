#include "engine/candidate_search.h"

#include <algorithm>

#include "text/sjis_text.h"

namespace dupereap {

void IndexedCandidateSearch::Learn(const FileInventory& reference) {
  groups_.Learn(reference);
  reference_ = &reference;
  rows_by_path_hash_.clear();
  walk_group_ = -1;
  const int64_t rows = reference.RowCount();
  rows_by_path_hash_.reserve(static_cast<size_t>(rows));
  // Every row, the empty last one included, as a find first would see them.
  for (int64_t row = 0; row < rows; ++row) {
    rows_by_path_hash_.emplace_back(
        PathHash(reference.Cell(FileInventory::kPathColumn, row)),
        static_cast<Row>(row));
  }
  std::sort(rows_by_path_hash_.begin(), rows_by_path_hash_.end());
  last_ = rows - 1;
}

uint32_t IndexedCandidateSearch::PathHash(const std::string& path) {
  // FNV-1a, its halves mixed into 32 bits: paths of one hash are all
  // compared, and among a million paths few share one.
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : path) {
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    h = (h ^ c) * 1099511628211ull;
  }
  return static_cast<uint32_t>(h ^ (h >> 32));
}

bool IndexedCandidateSearch::Start(const std::string& size_text) {
  walk_group_ = -1;
  const int32_t id = groups_.GroupId(size_text);
  if (id < 0 || groups_.GroupRows(id).empty()) return false;
  walk_group_ = id;
  last_visited_ = -1;
  return true;
}

int64_t IndexedCandidateSearch::Next() {
  if (walk_group_ < 0) return -1;
  // Found afresh from the last row given, so that a change of the group
  // during the walk can neither skip a row nor give one twice.
  const Rows& walk = groups_.GroupRows(walk_group_);
  auto it = std::upper_bound(
      walk.begin(), walk.end(), last_visited_,
      [](int64_t row, Row in_group) { return row < int64_t{in_group}; });
  if (it == walk.end() || *it > last_) {
    walk_group_ = -1;
    return -1;
  }
  last_visited_ = *it;
  return last_visited_;
}

int64_t IndexedCandidateSearch::FindPath(const std::string& path) const {
  const uint32_t hash = PathHash(path);
  // Rows of one hash come in row order: the first whose path is the path.
  for (auto it = std::lower_bound(rows_by_path_hash_.begin(),
                                  rows_by_path_hash_.end(),
                                  std::pair<uint32_t, Row>(hash, 0));
       it != rows_by_path_hash_.end() && it->first == hash; ++it) {
    if (EqualIgnoringCase(
            reference_->Cell(FileInventory::kPathColumn, it->second), path)) {
      return it->second;
    }
  }
  return -1;
}

void IndexedCandidateSearch::SizeChanged(int64_t row,
                                         const std::string& old_text,
                                         const std::string& new_text) {
  // The walk under way goes on by its group's number, over its rows as
  // they are now.
  groups_.Move(row, old_text, new_text);
}

}  // namespace dupereap
