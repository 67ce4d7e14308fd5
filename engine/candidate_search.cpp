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
  group_ids_.clear();
  groups_.clear();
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
    groups_[GroupIdOrNew(
                UpperCase(reference.Cell(FileInventory::kSizeColumn, row)))]
        .push_back(static_cast<Row>(row));
    rows_by_path_hash_.emplace_back(
        PathHash(reference.Cell(FileInventory::kPathColumn, row)),
        static_cast<Row>(row));
  }
  // Most groups hold a file or two: no room over from their growth.
  for (Rows& group : groups_) group.shrink_to_fit();
  std::sort(rows_by_path_hash_.begin(), rows_by_path_hash_.end());
  last_ = rows - 1;
}

int32_t IndexedCandidateSearch::GroupId(const std::string& size_text) const {
  auto it = group_ids_.find(UpperCase(size_text));
  return it == group_ids_.end() ? -1 : it->second;
}

int32_t IndexedCandidateSearch::GroupIdOrNew(std::string key) {
  auto [it, added] =
      group_ids_.emplace(std::move(key), static_cast<int32_t>(groups_.size()));
  if (added) groups_.emplace_back();
  return it->second;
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
  const int32_t id = GroupId(size_text);
  if (id < 0 || groups_[id].empty()) return false;
  walk_ = &groups_[id];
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
  auto old_group = group_ids_.find(old_key);
  if (old_group != group_ids_.end()) {
    Rows& rows = groups_[old_group->second];
    auto it = std::lower_bound(rows.begin(), rows.end(), static_cast<Row>(row));
    if (it != rows.end() && *it == row) rows.erase(it);
  }
  // A new group may move the groups, and with them the group walked: the
  // walk is found again by its place.
  const Rows* walked = walk_;
  const int64_t walked_id = walked == nullptr ? -1 : walked - groups_.data();
  Rows& rows = groups_[GroupIdOrNew(new_key)];
  if (walked != nullptr) walk_ = &groups_[walked_id];
  rows.insert(std::upper_bound(rows.begin(), rows.end(), static_cast<Row>(row)),
              static_cast<Row>(row));
}

}  // namespace dupereap
