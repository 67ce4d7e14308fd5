#include "engine/sweep_verdicts.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <limits>
#include <thread>
#include <tuple>

#include "dos/dos_error.h"
#include "dos/file_identity.h"
#include "engine/files_identical.h"
#include "engine/run_jobs.h"
#include "text/sjis_text.h"

namespace dupereap {

namespace {

constexpr int kPath = FileInventory::kPathColumn;
constexpr int kSize = FileInventory::kSizeColumn;

// Thrown by a worker's yield once the workers stop; caught in Work only.
struct WorkersStopped {};

// How long the run waits for a verdict between two calls of its idle test:
// short enough for the window to stay responsive.
constexpr auto kIdleInterval = std::chrono::milliseconds(5);

}  // namespace

int DefaultJobs() {
  // bench/RESULTS.md, "Workers, 2026-12-21": with the file services'
  // look-ups side by side, 8 jobs won on both shapes measured.
  return DefaultJobsOf(std::thread::hardware_concurrency());
}

bool SweepVerdicts::DigestRow::operator<(const DigestRow& other) const {
  return std::tie(digest.high, digest.low, row) <
         std::tie(other.digest.high, other.digest.low, other.row);
}

void SweepVerdicts::WorkerYield::Yield() {
  if (cancelled_.load(std::memory_order_relaxed)) throw WorkersStopped{};
}

SweepVerdicts::SweepVerdicts(FileServices& files,
                             const FileInventory& reference,
                             const FileInventory& sweep, int workers)
    : files_(files),
      reference_(reference),
      sweep_(sweep),
      sweep_rows_(sweep.FileCount()),
      slots_(kRowsAhead) {
  undecided_.undecided = true;
  groups_.Learn(reference);
  groups_.ExpectSweep(sweep);
  digests_ = std::make_unique<GroupDigests[]>(
      static_cast<size_t>(groups_.GroupCount()));
  for (int32_t id = 0; id < groups_.GroupCount(); ++id) {
    if (groups_.EarnsDigests(id)) {
      digests_[id].first_blocks.resize(groups_.GroupRows(id).size());
    }
  }
  threads_.reserve(static_cast<size_t>(std::max(workers, 1)));
  try {
    for (int i = 0; i < std::max(workers, 1); ++i) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++working_;
      }
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex_);
        --working_;
        throw;
      }
    }
  } catch (...) {
    StopWorkers();  // those that did start
    throw;
  }
}

SweepVerdicts::~SweepVerdicts() { StopWorkers(); }

void SweepVerdicts::StopWorkers() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  cancelled_.store(true, std::memory_order_relaxed);
  room_.notify_all();
  ready_.notify_all();
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

int SweepVerdicts::Working() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return working_;
}

void SweepVerdicts::Work() {
  // However the worker goes, the run learns it: a row it took and did not
  // decide is then the run's own once no worker is left.
  struct Leaving {
    SweepVerdicts& verdicts;
    ~Leaving() {
      {
        const std::lock_guard<std::mutex> lock(verdicts.mutex_);
        --verdicts.working_;
      }
      verdicts.ready_.notify_all();
    }
  } leaving{*this};
  try {
    for (;;) {
      int64_t row;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto may_go = [&] {
          return stopping_ || next_row_ >= sweep_rows_ ||
                 next_row_ < released_ + kRowsAhead;
        };
        if (!may_go()) {
          ++waiting_for_room_;
          room_.wait(lock, may_go);
          --waiting_for_room_;
        }
        if (stopping_ || next_row_ >= sweep_rows_) return;
        row = next_row_++;
      }
      RowVerdict verdict;
      bool short_of_descriptors = false;
      try {
        verdict = Decide(row, short_of_descriptors);
      } catch (const WorkersStopped&) {
        throw;
      } catch (...) {
        verdict = RowVerdict{};
        verdict.undecided = true;
      }
      bool wake = false;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        Slot& slot = slots_[static_cast<size_t>(row % kRowsAhead)];
        slot.verdict = std::move(verdict);
        slot.row = row;
        wake = run_waiting_;
      }
      // Only a waiting run is woken: a wake per row would cost a system
      // call each.
      if (wake) ready_.notify_one();
      // Descriptors ran short: one worker fewer leaves more to the run and
      // to the others (none left, the run works alone).
      if (short_of_descriptors) return;
    }
  } catch (const WorkersStopped&) {
  }
}

void SweepVerdicts::ReadFirstBlocks(int32_t id) {
  const Rows& group_rows = groups_.GroupRows(id);
  GroupDigests& group = digests_[id];
  const size_t rows = group_rows.size();
  if (group.read.load(std::memory_order_acquire) < rows) {
    for (;;) {
      const size_t at =
          group.next_to_read.fetch_add(1, std::memory_order_relaxed);
      if (at >= rows) break;
      try {
        const std::optional<FileDigest> d =
            DigestFile(files_, yield_, reference_.Cell(kPath, group_rows[at]),
                       DigestSpan::kFirstBlock);
        if (d) group.first_blocks[at] = d->digest;
      } catch (const WorkersStopped&) {
        throw;
      } catch (...) {
        // Unreadable, as a file whose digest failed: a candidate always.
      }
      group.read.fetch_add(1, std::memory_order_release);
    }
    // The rows other workers took are theirs to finish.
    while (group.read.load(std::memory_order_acquire) < rows) {
      if (cancelled_.load(std::memory_order_relaxed)) throw WorkersStopped{};
      std::this_thread::yield();
    }
  }
  std::call_once(group.indexing, [&group, &group_rows, rows] {
    for (size_t at = 0; at < rows; ++at) {
      if (group.first_blocks[at]) {
        group.by_first.push_back(
            DigestRow{*group.first_blocks[at], group_rows[at]});
      } else {
        group.unreadable.push_back(group_rows[at]);  // ascending
      }
    }
    std::sort(group.by_first.begin(), group.by_first.end());
    group.first_blocks = {};
  });
}

const RowVerdict* SweepVerdicts::Await(int64_t row,
                                       const std::function<bool()>& idle) {
  Slot& slot = slots_[static_cast<size_t>(row % kRowsAhead)];
  std::unique_lock<std::mutex> lock(mutex_);
  while (slot.row != row) {
    if (working_ == 0) return &undecided_;
    run_waiting_ = true;
    const bool in = ready_.wait_for(
        lock, kIdleInterval, [&] { return slot.row == row || working_ == 0; });
    run_waiting_ = false;
    if (in) continue;
    lock.unlock();
    const bool go_on = idle();
    lock.lock();
    if (!go_on) return nullptr;
  }
  return &slot.verdict;
}

void SweepVerdicts::Release(int64_t row) {
  bool wake = false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    released_ = std::max(released_, row + 1);
    // Woken in a batch, once the run is a good stretch further: one
    // worker per row released would wake and sleep at every row.
    wake = waiting_for_room_ > 0 && next_row_ + kRowsAhead / 2 <=
                                        released_ + kRowsAhead;
  }
  if (wake) room_.notify_all();
}

std::optional<ContentDigest> SweepVerdicts::WholeOf(int64_t row) {
  {
    const std::lock_guard<std::mutex> lock(whole_mutex_);
    auto it = whole_.find(row);
    if (it != whole_.end()) return it->second;
  }
  // Read outside the lock; two workers may read the same file at once, and
  // then both find the same digest.
  const std::optional<FileDigest> d = DigestFile(
      files_, yield_, reference_.Cell(kPath, row), DigestSpan::kWholeFile);
  const std::optional<ContentDigest> whole =
      d ? std::optional(d->digest) : std::nullopt;
  const std::lock_guard<std::mutex> lock(whole_mutex_);
  whole_.emplace(row, whole);
  return whole;
}

bool SweepVerdicts::Walk(int32_t id, const std::string& sweep_path,
                         Rows& kept) {
  if (!groups_.EarnsDigests(id)) return true;
  // The sweep file's own row is never compared: in a group of few rows it
  // may leave too few for digests to spare a comparison. (In a larger one
  // it cannot, and its rows' paths are not read for it.)
  const Rows& rows = groups_.GroupRows(id);
  const bool own_among =
      rows.size() <= ReferenceSizeGroups::kMinRowsForDigests &&
      std::any_of(rows.begin(), rows.end(), [&](Row row) {
        return EqualIgnoringCase(reference_.Cell(kPath, row), sweep_path);
      });
  if (!ReferenceSizeGroups::DigestsSpareComparisons(rows.size(), own_among)) {
    return true;
  }
  const std::optional<FileDigest> first =
      DigestFile(files_, yield_, sweep_path, DigestSpan::kFirstBlock);
  if (!first) return true;  // the comparisons will tell
  ReadFirstBlocks(id);
  const GroupDigests& group = digests_[id];
  Rows same_first;
  for (auto it = std::lower_bound(
           group.by_first.begin(), group.by_first.end(),
           DigestRow{first->digest, std::numeric_limits<int64_t>::min()});
       it != group.by_first.end() && it->digest == first->digest; ++it) {
    same_first.push_back(static_cast<Row>(it->row));
  }
  // Beyond the first block, whole-file digests tell apart what the first
  // blocks could not.
  if (first->size > static_cast<int64_t>(kCompareBlockSize) &&
      !same_first.empty()) {
    const std::optional<FileDigest> whole =
        DigestFile(files_, yield_, sweep_path, DigestSpan::kWholeFile);
    if (whole) {
      std::erase_if(same_first, [&](Row row) {
        const std::optional<ContentDigest> other = WholeOf(row);
        return other && !(*other == whole->digest);
      });
    }
  }
  kept.clear();
  kept.reserve(same_first.size() + group.unreadable.size());
  std::merge(same_first.begin(), same_first.end(), group.unreadable.begin(),
             group.unreadable.end(), std::back_inserter(kept));
  return false;
}

RowVerdict SweepVerdicts::Decide(int64_t row, bool& short_of_descriptors) {
  RowVerdict verdict;
  const std::string& size_text = sweep_.Cell(kSize, row);
  const std::string& sweep_path = sweep_.Cell(kPath, row);
  const int32_t group = groups_.GroupId(size_text);
  if (group < 0 || groups_.GroupRows(group).empty()) return verdict;
  verdict.walks = true;
  Rows kept;
  const Rows& walk =
      Walk(group, sweep_path, kept) ? groups_.GroupRows(group) : kept;
  for (size_t k = 0; k < walk.size(); ++k) {
    verdict.candidates.push_back(walk[k]);
    verdict.outcomes.emplace_back();
    const std::string& ref_path = reference_.Cell(kPath, walk[k]);
    if (EqualIgnoringCase(ref_path, sweep_path)) continue;
    ComparedPair seen;
    std::optional<ComparedPair> proved;
    std::optional<NotComparedCause> not_compared;
    try {
      proved = CompareFiles(files_, yield_, ref_path, sweep_path, &seen,
                            OneFileUnderTwoPaths::kPassedBy, &not_compared);
    } catch (const WorkersStopped&) {
      throw;
    } catch (const IOError& e) {
      // The run meets the same error itself, where its walk gets here; or,
      // with descriptors short, none, once the workers hold fewer.
      short_of_descriptors = e.Code() == dos::kTooManyOpenFiles;
      verdict.more = k + 1 < walk.size();
      break;
    } catch (...) {
      // The run meets the same error itself, where its walk gets here.
      verdict.more = k + 1 < walk.size();
      break;
    }
    // One file under two paths: the run's own same-file test passes it by.
    if (SameHostFile(seen.reference, seen.sweep)) {
      continue;
    }
    PairOutcome& outcome = verdict.outcomes.back();
    outcome.seen = proved ? *proved : seen;
    if (not_compared) {
      outcome.kind = PairOutcome::Kind::kNotCompared;
      outcome.cause = *not_compared;
      continue;
    }
    if (!proved) {
      outcome.kind = PairOutcome::Kind::kDifferent;
      continue;
    }
    outcome.kind = PairOutcome::Kind::kIdentical;
    verdict.more = k + 1 < walk.size();
    break;
  }
  return verdict;
}

}  // namespace dupereap
