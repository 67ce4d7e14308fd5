/*
 * Both tallies are maps keyed by path: emplace leaves an existing entry as it is, and its flag
 * tells whether the path was new.
 */
#include "app/cli/scan_tallies.h"

namespace dupereap::cli {

bool LeftOutTally::Add(const LeftOutEntry& entry) {
  return entries_.emplace(entry.host_path, entry.cause).second;
}

int64_t LeftOutTally::Count(LeftOutCause cause) const {
  int64_t n = 0;
  for (const auto& [path, c] : entries_) n += c == cause ? 1 : 0;
  return n;
}

bool PutBackTally::Add(const PutBackEntry& entry) {
  return entries_.emplace(entry.temp_host_path, entry.host_path).second;
}

}  // namespace dupereap::cli
