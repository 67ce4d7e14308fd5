#include "engine/candidate_search.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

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
  if (rows > int64_t{std::numeric_limits<Row>::max()}) {
    throw std::length_error("IndexedCandidateSearch: too many rows");
  }
  rows_by_path_hash_.reserve(static_cast<size_t>(rows));
  // Every row, the empty last one included, as a find first would see them.
  for (int64_t row = 0; row < rows; ++row) {
    rows_by_size_[UpperCase(reference.Cell(FileInventory::kSizeColumn, row))]
        .push_back(static_cast<Row>(row));
    rows_by_path_hash_.emplace_back(
        PathHash(reference.Cell(FileInventory::kPathColumn, row)),
        static_cast<Row>(row));
  }
  // Most groups hold a file or two: no room over from their growth.
  for (auto& group : rows_by_size_) group.second.shrink_to_fit();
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
  auto it = std::upper_bound(
      walk_->begin(), walk_->end(), last_visited_,
      [](int64_t row, Row in_group) { return row < int64_t{in_group}; });
  if (it == walk_->end() || *it > last_) {
    walk_ = nullptr;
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
  const std::string old_key = UpperCase(old_text);
  const std::string new_key = UpperCase(new_text);
  if (old_key == new_key) return;
  auto old_group = rows_by_size_.find(old_key);
  if (old_group != rows_by_size_.end()) {
    Rows& rows = old_group->second;
    auto it = std::lower_bound(rows.begin(), rows.end(), static_cast<Row>(row));
    if (it != rows.end() && *it == row) rows.erase(it);
  }
  // A new group may rehash the map, which keeps every element where it is,
  // so `walk_` stays good.
  Rows& rows = rows_by_size_[new_key];
  rows.insert(std::upper_bound(rows.begin(), rows.end(), static_cast<Row>(row)),
              static_cast<Row>(row));
}

}  // namespace dupereap
