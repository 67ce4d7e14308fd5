// How the run finds, for one sweep file, the reference rows it is tried
// against, and the reference row of a path for the mark of use.
//
// The walk of a sweep file of size text S starts at the first reference row
// whose size text equals S ignoring letter case and goes to the last row as
// it stood when the walk started. Rows of another size text are skipped by
// the run anyway, so a search may leave them out; it must give the others in
// row order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/file_inventory.h"
#include "engine/reference_size_groups.h"

namespace dupereap {

class CandidateSearch {
 public:
  virtual ~CandidateSearch() = default;
  // Learns the reference inventory as its scan left it; the search then
  // reads it until the next Learn.
  virtual void Learn(const FileInventory& reference) = 0;
  // Starts the walk for a sweep file of `size_text`; false when no reference
  // row has that size text.
  virtual bool Start(const std::string& size_text) = 0;
  // Starts the walk for the sweep file at `sweep_path`, of `size_text`. A
  // search may also leave out rows whose files cannot hold the same bytes as
  // that file; the rest it gives in row order. False as for Start.
  virtual bool StartFor(const std::string& size_text,
                        const std::string& sweep_path) {
    (void)sweep_path;
    return Start(size_text);
  }
  // The sweep inventory the walks will come from, once listed: a search may
  // prepare for the size texts it holds.
  virtual void ExpectSweep(const FileInventory& sweep) { (void)sweep; }
  // Tells the search how to see that the run was asked to stop, so that
  // long work of its own between two rows can give way early.
  virtual void SetStopTest(std::function<bool()> stop_requested) {
    (void)stop_requested;
  }
  // The next row of the walk in row order, or -1 when the walk is over.
  virtual int64_t Next() = 0;
  // The lowest reference row whose path equals `path` ignoring letter case,
  // or -1.
  virtual int64_t FindPath(const std::string& path) const = 0;
  // The run wrote `new_text` over the size text `old_text` of `row`.
  virtual void SizeChanged(int64_t row, const std::string& old_text,
                           const std::string& new_text) = 0;
};

// Indexes the size column and the upper-cased path column, so that a walk
// visits only the rows of its size text, in row order, and nothing costs a
// pass over the whole inventory.
class IndexedCandidateSearch : public CandidateSearch {
 public:
  void Learn(const FileInventory& reference) override;
  bool Start(const std::string& size_text) override;
  int64_t Next() override;
  int64_t FindPath(const std::string& path) const override;
  void SizeChanged(int64_t row, const std::string& old_text,
                   const std::string& new_text) override;

  using Row = ReferenceSizeGroups::Row;
  using Rows = ReferenceSizeGroups::Rows;  // ascending

  // The size groups and their digest membership, for a search built on
  // this one.
  void ExpectSweep(const FileInventory& sweep) override {
    groups_.ExpectSweep(sweep);
  }
  const ReferenceSizeGroups& Groups() const { return groups_; }

 private:
  ReferenceSizeGroups groups_;
  // Hash of a path with every byte a..z read as A..Z, so that paths equal
  // ignoring letter case hash alike without an upper-cased copy.
  static uint32_t PathHash(const std::string& path);

  const FileInventory* reference_ = nullptr;
  // (hash of the path, row), sorted: the paths themselves are read from the
  // inventory, not copied.
  std::vector<std::pair<uint32_t, Row>> rows_by_path_hash_;
  int32_t walk_group_ = -1;  // -1: no walk under way
  int64_t last_visited_ = -1;
  int64_t last_ = -1;
};

}  // namespace dupereap
