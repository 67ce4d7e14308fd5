#include "engine/candidate_search.h"

#include <algorithm>

#include "text/sjis_text.h"

namespace dupereap {

void LinearCandidateSearch::Learn(const FileInventory& reference) {
  reference_ = &reference;
  next_ = 0;
  last_ = -1;
}

bool LinearCandidateSearch::Start(const std::string& size_text) {
  const int64_t first =
      reference_->FindFirst(FileInventory::kSizeColumn, size_text);
  if (first < 0) return false;
  next_ = first;
  last_ = reference_->RowCount() - 1;  // taken once, at the start of the walk
  return true;
}

int64_t LinearCandidateSearch::Next() {
  if (next_ > last_) return -1;
  return next_++;
}

int64_t LinearCandidateSearch::FindPath(const std::string& path) const {
  return reference_->FindFirst(FileInventory::kPathColumn, path);
}

void IndexedCandidateSearch::Learn(const FileInventory& reference) {
  rows_by_size_.clear();
  reference_ = &reference;
  rows_by_path_hash_.clear();
  walk_ = nullptr;
  const int64_t rows = reference.RowCount();
  rows_by_path_hash_.reserve(static_cast<size_t>(rows));
  // Every row, the empty last one included, as a find first would see them.
  for (int64_t row = 0; row < rows; ++row) {
    rows_by_size_[UpperCase(reference.Cell(FileInventory::kSizeColumn, row))]
        .push_back(row);
    rows_by_path_hash_.emplace_back(
        PathHash(UpperCase(reference.Cell(FileInventory::kPathColumn, row))),
        row);
  }
  std::sort(rows_by_path_hash_.begin(), rows_by_path_hash_.end());
  last_ = rows - 1;
}

uint64_t IndexedCandidateSearch::PathHash(const std::string& upper_path) {
  return std::hash<std::string>()(upper_path);
}

bool IndexedCandidateSearch::Start(const std::string& size_text) {
  walk_ = nullptr;
  auto it = rows_by_size_.find(UpperCase(size_text));
  if (it == rows_by_size_.end() || it->second.empty()) return false;
  walk_ = &it->second;
  last_visited_ = -1;
  return true;
}

int64_t IndexedCandidateSearch::Next() {
  if (walk_ == nullptr) return -1;
  // Found afresh from the last row given, so that a change of the group
  // during the walk can neither skip a row nor give one twice.
  auto it = std::upper_bound(walk_->begin(), walk_->end(), last_visited_);
  if (it == walk_->end() || *it > last_) {
    walk_ = nullptr;
    return -1;
  }
  last_visited_ = *it;
  return last_visited_;
}

int64_t IndexedCandidateSearch::FindPath(const std::string& path) const {
  const std::string key = UpperCase(path);
  const uint64_t hash = PathHash(key);
  // Rows of one hash come in row order: the first whose path is the key.
  for (auto it = std::lower_bound(rows_by_path_hash_.begin(),
                                  rows_by_path_hash_.end(),
                                  std::pair<uint64_t, int64_t>(hash, -1));
       it != rows_by_path_hash_.end() && it->first == hash; ++it) {
    if (UpperCase(reference_->Cell(FileInventory::kPathColumn, it->second)) ==
        key) {
      return it->second;
    }
  }
  return -1;
}

void IndexedCandidateSearch::SizeChanged(int64_t row,
                                         const std::string& old_text,
                                         const std::string& new_text) {
  const std::string old_key = UpperCase(old_text);
  const std::string new_key = UpperCase(new_text);
  if (old_key == new_key) return;
  auto old_group = rows_by_size_.find(old_key);
  if (old_group != rows_by_size_.end()) {
    Rows& rows = old_group->second;
    auto it = std::lower_bound(rows.begin(), rows.end(), row);
    if (it != rows.end() && *it == row) rows.erase(it);
  }
  // A new group may rehash the map, which keeps every element where it is,
  // so `walk_` stays good.
  Rows& rows = rows_by_size_[new_key];
  rows.insert(std::upper_bound(rows.begin(), rows.end(), row), row);
}

}  // namespace dupereap
