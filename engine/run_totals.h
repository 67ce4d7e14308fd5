// What a sweep run did, counted as it goes, for a summary after the run.
#pragma once

#include <cstdint>

namespace dupereap {

struct RunTotals {
  // Both sides were listed: the run got past its inventory scans.
  bool scans_done = false;
  // Duplicates erased, and the bytes they held by their listed sizes.
  int64_t erased = 0;
  int64_t bytes_freed = 0;
  // Erasures tried and refused (each 「…を削除できませんでした」 line); one
  // sweep file may count more than once, once per identical reference.
  int64_t erase_failures = 0;
  // The same failures by cause (engine/run_events.h); they add up to
  // erase_failures.
  int64_t failures_needing_force = 0;
  int64_t failures_refused = 0;
  int64_t failures_changed = 0;
  // Pairs of one size not compared because their stamps did not settle
  // (RunEvents::PairNotCompared), and those of them with a stamp in the
  // future; one sweep file may count once per reference file of its size.
  int64_t pairs_not_compared = 0;
  int64_t not_compared_in_future = 0;
  // Folders removed because the erasures left them empty.
  int64_t folders_removed = 0;
  // Folders the scans could not read (or read to their end), each once:
  // their files were not listed (engine/run_events.h, FolderNotRead).
  int64_t folders_not_read = 0;
};

}  // namespace dupereap
