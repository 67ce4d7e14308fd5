/*
 * Turns each event of a pair not compared into a kept entry: both DOS paths, the host paths looked
 * up during the call, and the cause.
 */
#include "app/cli/pair_tally.h"

namespace dupereap::cli {

void NotComparedTally::PairNotCompared(const std::string& reference_path,
                                       const std::string& sweep_path,
                                       NotComparedCause cause) {
  NotComparedPair pair;
  pair.reference_path = reference_path;
  pair.sweep_path = sweep_path;
  pair.reference_host_path = files_.HostPathOf(reference_path);
  pair.sweep_host_path = files_.HostPathOf(sweep_path);
  pair.cause = cause;
  Add(std::move(pair));
}

}  // namespace dupereap::cli
