// The reference inventory's rows grouped by size text (ignoring letter case),
// and which groups earn content digests: the one index the candidate
// searches and the workers' verdicts walk.
//
// Every row is indexed, the empty last one included, as a find first would
// see it. Groups are numbered from 0 in the order their size texts were first
// met (in row order by Learn, then by Move), so that a user can keep its own
// facts by group in a vector. The run's workers build an index of their own
// that nothing moves (its rows stay as the scan left them); the run's search
// moves rows with the marks of use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/file_inventory.h"

namespace dupereap {

class ReferenceSizeGroups {
 public:
  // Rows held in 32 bits (a table of more rows would not fit in memory
  // anyway): the index is a few words a reference file, kept all run long.
  using Row = uint32_t;
  using Rows = std::vector<Row>;  // ascending

  // A walk of one candidate costs one comparison, which a digest of both
  // files would not spare.
  static constexpr size_t kMinRowsForDigests = 2;

  // Indexes every row of `reference`, forgetting what was indexed before
  // (the sweep too). Throws std::length_error for more rows than a Row
  // holds.
  void Learn(const FileInventory& reference);
  // The sweep inventory the walks will come from: only the groups of its
  // size texts earn digests from then on.
  void ExpectSweep(const FileInventory& sweep);

  // The group of `size_text`; -1 when no row ever had it.
  int32_t GroupId(const std::string& size_text) const;
  int32_t GroupCount() const { return static_cast<int32_t>(groups_.size()); }
  // The rows that have the group's size text now.
  const Rows& GroupRows(int32_t id) const { return groups_[id].rows; }
  // The group `row` is in now.
  int32_t GroupOfRow(int64_t row) const { return group_of_row_[row]; }

  // Whether a walk of the group is worth digests: a sweep file has its size
  // text (any group, before the sweep is known), it holds rows enough, and
  // it is not the group of empty files, which have nothing to tell apart.
  bool EarnsDigests(int32_t id) const;
  // Whether digests spare comparisons in a walk of `rows` rows, one of them
  // the sweep file's own path when `own_among`: that row is never compared,
  // so it does not count.
  static bool DigestsSpareComparisons(size_t rows, bool own_among) {
    return rows - (own_among ? 1 : 0) >= kMinRowsForDigests;
  }

  // Moves `row` from the group of `old_text` to that of `new_text` (made
  // when new); nothing when both are alike ignoring case. Returns the
  // row's group.
  int32_t Move(int64_t row, const std::string& old_text,
               const std::string& new_text);

 private:
  struct Group {
    Rows rows;
    bool empty_files = false;  // size text "0"
    bool walked = false;       // a sweep file has its size text
  };

  int32_t GroupIdOrNew(std::string key);

  std::unordered_map<std::string, int32_t> group_ids_;  // key: upper case
  std::vector<Group> groups_;
  std::vector<int32_t> group_of_row_;
  bool sweep_expected_ = false;
};

}  // namespace dupereap
