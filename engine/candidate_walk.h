// The reference rows one sweep row is tried against, in walk order: those
// the workers worked out for it (engine/sweep_verdicts.h), then, should the
// walk go on past them, the search's rows after the last of them; or,
// without a verdict, the search's walk itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/candidate_search.h"
#include "engine/file_inventory.h"
#include "engine/sweep_verdicts.h"

namespace dupereap {

class CandidateWalk {
 public:
  // The walk of sweep row `row`, from `verdict` when not null. The search
  // and both inventories must outlive the walk.
  CandidateWalk(CandidateSearch& search, const FileInventory& reference,
                const FileInventory& sweep, int64_t row,
                const RowVerdict* verdict);

  // Starts the walk; false when the row has none (no reference row has its
  // size text).
  bool Start();
  // The next reference row of the walk, or -1 when the walk is over.
  int64_t Next();
  // What a worker found for the row Next gave last; null when the row came
  // from the search.
  const PairOutcome* WorkersOutcome() const;

 private:
  // The search's next row after the ones the verdict gave, or -1.
  int64_t NextOfSearch();

  CandidateSearch& search_;
  const FileInventory& reference_;
  const FileInventory& sweep_;
  const int64_t row_;
  const std::string size_text_;
  const RowVerdict* verdict_;  // null once the search walks
  size_t next_candidate_ = 0;  // the verdict's, after the one given last
  int64_t resume_after_ = -1;  // the search's rows up to it were walked
};

}  // namespace dupereap
