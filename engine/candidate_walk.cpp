#include "engine/candidate_walk.h"

#include "text/sjis_text.h"

namespace dupereap {

namespace {

constexpr int kPath = FileInventory::kPathColumn;
constexpr int kSize = FileInventory::kSizeColumn;

}  // namespace

CandidateWalk::CandidateWalk(CandidateSearch& search,
                             const FileInventory& reference,
                             const FileInventory& sweep, int64_t row,
                             const RowVerdict* verdict)
    : search_(search),
      reference_(reference),
      sweep_(sweep),
      row_(row),
      size_text_(sweep.Cell(kSize, row)),
      verdict_(verdict) {}

bool CandidateWalk::Start() {
  return verdict_ != nullptr ||
         search_.StartFor(size_text_, sweep_.Cell(kPath, row_));
}

int64_t CandidateWalk::Next() {
  if (verdict_ == nullptr) return NextOfSearch();
  while (next_candidate_ < verdict_->candidates.size()) {
    const int64_t i = verdict_->candidates[next_candidate_++];
    // A row this run marked since has left the walk, as it leaves the
    // search's.
    if (EqualIgnoringCase(reference_.Cell(kSize, i), size_text_)) return i;
  }
  if (!verdict_->more) return -1;
  // Past what the worker worked out: the rest of the walk is the search's,
  // from the row after the verdict's last.
  resume_after_ = verdict_->candidates.back();
  verdict_ = nullptr;
  if (!search_.StartFor(size_text_, sweep_.Cell(kPath, row_))) return -1;
  return NextOfSearch();
}

int64_t CandidateWalk::NextOfSearch() {
  for (int64_t i = search_.Next(); i >= 0; i = search_.Next()) {
    if (i > resume_after_) return i;
  }
  return -1;
}

const PairOutcome* CandidateWalk::WorkersOutcome() const {
  return verdict_ != nullptr ? &verdict_->outcomes[next_candidate_ - 1]
                             : nullptr;
}

}  // namespace dupereap
