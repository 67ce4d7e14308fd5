// The candidate walk as first designed: find first by size, then every row
// from there to the end, each visited. Kept to check the indexed searches
// against.
#pragma once

#include <cstdint>
#include <string>

#include "engine/candidate_search.h"
#include "engine/file_inventory.h"

namespace dupereap::testing {

class LinearCandidateSearch : public CandidateSearch {
 public:
  void Learn(const FileInventory& reference) override;
  bool Start(const std::string& size_text) override;
  int64_t Next() override;
  int64_t FindPath(const std::string& path) const override;
  void SizeChanged(int64_t, const std::string&, const std::string&) override {}

 private:
  const FileInventory* reference_ = nullptr;
  int64_t next_ = 0;
  int64_t last_ = -1;
};

}  // namespace dupereap::testing
