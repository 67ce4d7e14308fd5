// What the walk of each sweep row will find, worked out ahead of the run by
// worker threads, so that the run itself only commits.
//
// The run stays on one thread and goes through the sweep rows in order, as
// it always did; the workers take the rows in that same order, a bounded
// stretch ahead of it, and for each find what the run's own walk would
// find: the reference rows its walk visits (those of its size text, less
// the ones whose digests rule them out, as the digest search leaves them
// out) and, in walk order, the outcome of comparing each with the sweep
// file, up to the first pair proved the same. A worker decides nothing and
// changes nothing on disk: the run takes an outcome only where it still
// holds (the row was not taken out of the walk by a mark of use, neither
// file was touched by the run since), and decides every other pair itself,
// as the sequential run would. So the log, the erasures and the errors are
// those of the sequential run.
//
// Workers read through the same file services as the run (which serve any
// thread) and never yield to the window; a comparison of theirs follows the
// rules of any comparison (both files read to their ends, unchanged from
// their open to their last block).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "dos/file_services.h"
#include "engine/content_digest.h"
#include "engine/file_inventory.h"
#include "engine/reference_size_groups.h"
#include "engine/run_events.h"
#include "engine/run_jobs.h"
#include "engine/run_ports.h"

namespace dupereap {

// A worker's outcome for one candidate pair.
struct PairOutcome {
  enum class Kind : uint8_t {
    kOpen,       // not compared (the same path or the same file, an error,
                 // or beyond the first pair proved the same): the run's own
    kDifferent,  // compared: not the same bytes
    kIdentical,  // compared: the same bytes, as `seen` proves
    kNotCompared,  // their stamps did not settle: `cause`
  };
  Kind kind = Kind::kOpen;
  NotComparedCause cause = NotComparedCause::kStampsUnsettled;
  // Both files as they were at their open (kIdentical: the proof).
  ComparedPair seen;
};

struct RowVerdict {
  // False when no reference row had the row's size text: no walk.
  bool walks = false;
  // True when the worker could not work the row out (memory ran out): the
  // run walks it itself.
  bool undecided = false;
  // The reference rows the walk visits, ascending, and what each gave, up
  // to the first pair proved the same or the first comparison that raised:
  // the walk seldom goes further, and a walk of a large group kept whole
  // for every row ahead would take memory and time in the group's size.
  std::vector<int64_t> candidates;
  std::vector<PairOutcome> outcomes;
  // The walk goes on after the last candidate: the run walks the rest
  // itself, should it get there.
  bool more = false;
};

class SweepVerdicts {
 public:
  // Starts `workers` threads (at least 1) over the inventories as their
  // scans left them. The reference's size cells are not read after this
  // (the run overwrites them with its marks of use); paths are.
  SweepVerdicts(FileServices& files, const FileInventory& reference,
                const FileInventory& sweep, int workers);
  // Stops the workers (a comparison under way gives up at its next block)
  // and waits for them.
  ~SweepVerdicts();
  SweepVerdicts(const SweepVerdicts&) = delete;
  SweepVerdicts& operator=(const SweepVerdicts&) = delete;

  // Row `row`'s verdict, once a worker has it; rows are awaited in order.
  // While it waits, `idle` is called every few milliseconds; when it gives
  // false, Await gives up and returns null. Once no worker is left to
  // decide it, an undecided verdict.
  const RowVerdict* Await(int64_t row, const std::function<bool()>& idle);
  // Stops the workers and waits for them, as the destructor does: every
  // descriptor of theirs is closed when this returns. The verdicts in stay;
  // every row still to come is undecided.
  void Dismiss() { StopWorkers(); }
  // How many workers are still at work (for tests).
  int Working();
  // The run is done with `row` and every row before it: the workers may go
  // further ahead.
  void Release(int64_t row);

  // How many rows the workers may be ahead of the run.
  static constexpr int64_t kRowsAhead = 4096;

 private:
  using Row = ReferenceSizeGroups::Row;
  using Rows = ReferenceSizeGroups::Rows;  // ascending

  struct DigestRow {
    ContentDigest digest;
    int64_t row;
    bool operator<(const DigestRow& other) const;
  };
  // The digests of a size group, by its number in groups_. The first blocks
  // of a group that earns digests are read when a worker first needs them,
  // by every worker that needs them meanwhile, a row each in turn; then
  // indexed once.
  struct GroupDigests {
    std::atomic<size_t> next_to_read{0};
    std::atomic<size_t> read{0};
    std::vector<std::optional<ContentDigest>> first_blocks;  // by position
    std::once_flag indexing;
    // Once indexed: by first-block digest, and the rows whose first block
    // could not be read (candidates of every walk).
    std::vector<DigestRow> by_first;
    Rows unreadable;
  };
  struct Slot {
    int64_t row = -1;  // whose verdict it holds; guarded by mutex_
    RowVerdict verdict;
  };

  // A worker's yield: gives up the work under way once the workers stop.
  class WorkerYield : public Yielder {
   public:
    explicit WorkerYield(const std::atomic<bool>& cancelled)
        : cancelled_(cancelled) {}
    void Yield() override;

   private:
    const std::atomic<bool>& cancelled_;
  };

  void Work();
  void StopWorkers();
  // Reads (with the other workers that need it) and indexes the first
  // blocks of group `id`, unless that was done.
  void ReadFirstBlocks(int32_t id);
  // The row's verdict; `short_of_descriptors` set when an open of a
  // comparison found none left: the worker then retires (Work), the pair
  // and the rest of its walk left to the run.
  RowVerdict Decide(int64_t row, bool& short_of_descriptors);
  // The rows of group `id` the walk of the sweep file visits: true when
  // they are the group's own rows, false when they are `kept`, what the
  // digests left of them.
  bool Walk(int32_t id, const std::string& sweep_path, Rows& kept);
  std::optional<ContentDigest> WholeOf(int64_t row);

  FileServices& files_;
  const FileInventory& reference_;
  const FileInventory& sweep_;
  const int64_t sweep_rows_;

  // The reference as its scan left it: nothing moves its rows.
  ReferenceSizeGroups groups_;
  std::unique_ptr<GroupDigests[]> digests_;  // by group

  std::mutex whole_mutex_;
  std::unordered_map<int64_t, std::optional<ContentDigest>> whole_;

  std::mutex mutex_;
  std::condition_variable ready_;  // a verdict is in
  std::condition_variable room_;   // the run released rows
  std::vector<Slot> slots_;
  int64_t next_row_ = 0;   // guarded by mutex_
  int64_t released_ = 0;   // guarded by mutex_
  bool stopping_ = false;  // guarded by mutex_
  bool run_waiting_ = false;   // guarded by mutex_
  int waiting_for_room_ = 0;   // guarded by mutex_
  int working_ = 0;            // workers not yet gone; guarded by mutex_
  RowVerdict undecided_;       // for every row no worker is left to decide
  std::atomic<bool> cancelled_{false};
  WorkerYield yield_{cancelled_};

  std::vector<std::thread> threads_;
};

}  // namespace dupereap
