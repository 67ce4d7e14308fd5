/*
 * Walks the rows of a borrowed inventory, which must outlive its use here: Learn comes first,
 * Start finds a size's first row and fixes the end, and Next hands out rows until -1.
 */
#include "engine/testing/linear_candidate_search.h"

namespace dupereap::testing {

void LinearCandidateSearch::Learn(const FileInventory& reference) {
  reference_ = &reference;
  next_ = 0;
  // An empty range, 0 being past -1.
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

}  // namespace dupereap::testing
