#include "engine/sweep_run.h"

#include <charconv>
#include <vector>

#include "dos/dos_error.h"
#include "engine/candidate_walk.h"
#include "engine/digest_candidate_search.h"
#include "engine/erase_file.h"
#include "engine/list_files.h"
#include "engine/rm_empty_dir.h"
#include "engine/run_jobs.h"
#include "engine/run_messages.h"
#include "text/sjis_text.h"

namespace dupereap {

namespace {

constexpr int kPath = FileInventory::kPathColumn;
constexpr int kSize = FileInventory::kSizeColumn;

// Written over the size text of a reference row whose file this run erased;
// no listed file has it, so the row never matches a size again.
const char kMarkOfUse[] = "-1";

// The bytes a size text of the inventory tells; 0 for a text that is no
// size (none is, but a summary is no reason to fail).
int64_t SizeOfText(const std::string& text) {
  int64_t size = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), size);
  return error == std::errc() && end == text.data() + text.size() && size > 0
             ? size
             : 0;
}

// Whether a Run is on the stack, kept right on every way out.
class InProgressScope {
 public:
  explicit InProgressScope(bool& in_progress) : in_progress_(in_progress) {
    in_progress_ = true;
  }
  InProgressScope(const InProgressScope&) = delete;
  InProgressScope& operator=(const InProgressScope&) = delete;
  ~InProgressScope() { in_progress_ = false; }

 private:
  bool& in_progress_;
};

}  // namespace

SweepRun::SweepRun(SweepPorts ports)
    : ports_(ports),
      search_(
          std::make_unique<DigestCandidateSearch>(ports.files, ports.yielder)),
      comparer_(
          std::make_unique<BlockContentComparer>(ports.files, ports.yielder)) {
  search_->SetStopTest([this] { return stop_flag_ == 1; });
}

SweepRun::~SweepRun() = default;

void SweepRun::SetCandidateSearch(std::unique_ptr<CandidateSearch> search) {
  own_search_ = true;
  search_ = std::move(search);
  search_->SetStopTest([this] { return stop_flag_ == 1; });
}

void SweepRun::SetContentComparer(std::unique_ptr<ContentComparer> comparer) {
  own_search_ = true;
  comparer_ = std::move(comparer);
}

void SweepRun::Run() {
  // A stopped run may still be inside a scan or a comparison, relying on the
  // inventories and its row positions: a start request then is ignored.
  if (InProgress()) return;
  InProgressScope in_progress_scope(in_progress_);
  SweepPorts& p = ports_;
  // Erased files' last closes finished on every way out, before the end is
  // told and the bytes freed are counted as free.
  struct PendingClosesScope {
    FileServices& files;
    ~PendingClosesScope() { files.AwaitPendingCloses(); }
  } pending_closes{p.files};

  p.gauge.SetProgress(0);
  p.button.SetCaption(StopCaption());
  stop_flag_ = 0;
  totals_ = RunTotals();
  folders_not_read_.clear();
  folders_not_read_told_.clear();
  const FolderNotReadObserver not_read = [this](const std::string& folder,
                                                int dos_code) {
    NoteFolderNotRead(folder, dos_code);
  };
  p.button.SetClickHandler(ClickHandler::kStop);

  // Leftovers of interrupted erasures go back in the sweep folder alone
  // (and below it, with its subfolders): never in a reference folder
  // outside it, nor, between runs, in a folder merely shown.
  const bool sweep_subfolders =
      p.options.IsChecked(RunOption::kSweepSubfolders);
  p.files.SetPutBackScope(p.sweep_view.CurrentFolder(), sweep_subfolders);
  struct PutBackScope {
    FileServices& files;
    ~PutBackScope() {
      try {
        files.SetPutBackScope("", false);
      } catch (...) {
        // Out of memory on the way out: the next run sets its own scope.
      }
    }
  } put_back_scope{p.files};

  p.reference.Reset();
  p.log.PlainAppend(RunStartsLine());
  if (events_ != nullptr) events_->RunStarted(mode_);
  p.log.PlainAppend(ReferenceScanLine());
  ListFiles(p.files, p.yielder, p.reference_view.CurrentFolder(), p.reference,
            p.options.IsChecked(RunOption::kReferenceSubfolders), not_read);
  p.log.PlainAppend(ReferenceCountLine(p.reference.FileCount()));
  if (events_ != nullptr) events_->ReferenceScanned(p.reference.FileCount());

  p.sweep.Reset();
  p.log.PlainAppend(SweepScanLine());
  ListFiles(p.files, p.yielder, p.sweep_view.CurrentFolder(), p.sweep,
            sweep_subfolders, not_read);
  totals_.scans_done = true;
  p.log.PlainAppend(SweepCountLine(p.sweep.FileCount()));
  if (events_ != nullptr) events_->SweepScanned(p.sweep.FileCount());

  p.gauge.SetMaxValue(p.sweep.FileCount());
  search_->Learn(p.reference);
  search_->ExpectSweep(p.sweep);
  touched_.clear();
  std::unique_ptr<SweepVerdicts> verdicts;
  // As many workers as the descriptors left allow, the run's own kept
  // aside: short of them, fewer or none, and the run as without.
  const int workers = jobs_ > 1 && !own_search_ && p.sweep.FileCount() > 0
                          ? WorkersWithin(jobs_, p.files.DescriptorsToSpare())
                          : 0;
  if (workers > 0) {
    verdicts =
        std::make_unique<SweepVerdicts>(p.files, p.reference, p.sweep, workers);
  }
  // Cleared on every way out; the workers stop when `verdicts` goes.
  struct WorkersScope {
    SweepVerdicts*& current;
    ~WorkersScope() { current = nullptr; }
  } workers_scope{verdicts_ = verdicts.get()};
  for (int64_t j = 0; j < p.sweep.FileCount(); ++j) {
    p.gauge.SetProgress(j);
    if (stop_flag_ == 1) break;
    SweepRow(j);
    if (verdicts_ != nullptr) verdicts_->Release(j);
  }
  verdicts_ = nullptr;
  verdicts.reset();

  p.reference_view.Refresh();
  p.sweep_view.Refresh();
  p.gauge.SetProgress(p.gauge.MaxValue());
  p.files.AwaitPendingCloses();
  p.log.PlainAppend(RunEndsLine());
  if (events_ != nullptr) events_->RunEnded();
  p.button.SetClickHandler(ClickHandler::kStart);
  p.button.SetCaption(StartCaption());
}

void SweepRun::RequestStop() {
  stop_flag_ = 1;
  ports_.log.PlainAppend(StopRequestedLine());
  if (events_ != nullptr) events_->StopRequested();
  ports_.button.SetClickHandler(ClickHandler::kStart);
}

void SweepRun::SweepRow(int64_t j) {
  SweepPorts& p = ports_;
  // With workers, the walk is the one they worked out; without (or where
  // they could not), the search's own.
  const RowVerdict* verdict = nullptr;
  if (verdicts_ != nullptr) {
    verdict = verdicts_->Await(j, [this] {
      ports_.yielder.Yield();
      return stop_flag_ != 1;
    });
    // Stopped while waiting: the next row's test leaves the sweep.
    if (verdict == nullptr) return;
    if (verdict->undecided) {
      verdict = nullptr;
    } else if (!verdict->walks) {
      return;
    }
  }
  CandidateWalk walk(*search_, p.reference, p.sweep, j, verdict);
  if (!walk.Start()) return;
  for (int64_t i = walk.Next(); i >= 0; i = walk.Next()) {
    p.yielder.Yield();
    if (stop_flag_ == 1) return;  // the next row's test leaves the sweep
    // Copies: the cells are read afresh at each use, and the log lines below
    // must not hold references into the tables.
    const std::string ref_path = p.reference.Cell(kPath, i);
    const std::string sweep_path = p.sweep.Cell(kPath, j);
    // The same file reached from both sides: the views give their part of a
    // path in lower case, the names below come as the file system has them.
    if (EqualIgnoringCase(ref_path, sweep_path)) continue;
    if (p.reference.Cell(kSize, i) != p.sweep.Cell(kSize, j)) continue;
    std::optional<ComparedPair> proved;
    const PairOutcome* const found = walk.WorkersOutcome();
    const PairOutcome* known = found != nullptr ? Standing(*found) : nullptr;
    if (known != nullptr) {
      // Compared by a worker, two files, neither touched since.
      if (known->kind == PairOutcome::Kind::kNotCompared) {
        CountNotCompared(ref_path, sweep_path, known->cause);
        continue;
      }
      if (known->kind != PairOutcome::Kind::kIdentical) continue;
      proved = known->seen;
    } else {
      // The same host file under two paths (a hard link, or one folder
      // reached through two drives): erasing it "against itself" would lose
      // its only copy.
      if (AloneIfShort(
              [&] { return p.files.SameFile(ref_path, sweep_path); })) {
        continue;
      }
      std::optional<NotComparedCause> not_compared;
      proved = AloneIfShort([&] {
        not_compared.reset();  // a second try tells its own
        return comparer_->CompareTellingWhyNot(ref_path, sweep_path,
                                               not_compared);
      });
      if (not_compared) {
        CountNotCompared(ref_path, sweep_path, *not_compared);
        continue;
      }
      if (!proved) continue;
    }

    p.log.GuardedAppend(IdenticalPairLine(ref_path, sweep_path));
    if (events_ != nullptr) {
      events_->IdenticalPair(ref_path, sweep_path,
                             SizeOfText(p.sweep.Cell(kSize, j)));
    }
    // What has been logged reaches the reader before the disk changes: a
    // log that can no longer tell what is done stops the run first.
    if (!p.log.Deliver()) {
      RequestStop();
      return;
    }
    // From here the sweep file may change (its attributes, its erasure):
    // what the workers saw of it no longer holds.
    Touch(proved->sweep);
    const bool forced = p.options.IsChecked(RunOption::kForce);
    if (forced && p.files.SetFileAttr(sweep_path, faArchive) != 0) {
      p.log.GuardedAppend(AttributeErrorLine(sweep_path));
      if (events_ != nullptr) events_->AttributeResetFailed(sweep_path);
    }
    const EraseOutcome outcome =
        EraseFile(p.files, sweep_path, ref_path, *proved);
    if (outcome == EraseOutcome::kErased) {
      RemoveDuplicate(sweep_path, p.sweep.Cell(kSize, j));
      return;  // no further candidate for this row
    }
    // A further identical reference file leads to a further attempt.
    CountFailure(sweep_path, CauseOf(outcome, forced));
  }
}

template <typename Step>
auto SweepRun::AloneIfShort(const Step& step) -> decltype(step()) {
  try {
    return step();
  } catch (const IOError& e) {
    if (e.Code() != dos::kTooManyOpenFiles || verdicts_ == nullptr ||
        verdicts_->Working() == 0) {
      throw;
    }
    // The workers' descriptors may be the ones missing: they go, and the
    // step, which only reads, is made again as a run without them makes it.
    verdicts_->Dismiss();
  }
  return step();
}

const PairOutcome* SweepRun::Standing(const PairOutcome& outcome) const {
  if (outcome.kind == PairOutcome::Kind::kOpen) return nullptr;
  const auto touched = [this](const FileIdentity& file) {
    return touched_.count({file.device, file.inode}) != 0;
  };
  if (touched(outcome.seen.reference) || touched(outcome.seen.sweep)) {
    return nullptr;
  }
  return &outcome;
}

void SweepRun::Touch(const FileIdentity& file) {
  if (verdicts_ != nullptr) touched_.emplace(file.device, file.inode);
}

void SweepRun::CountNotCompared(const std::string& reference_path,
                                const std::string& sweep_path,
                                NotComparedCause cause) {
  ++totals_.pairs_not_compared;
  if (cause == NotComparedCause::kStampsInFuture) {
    ++totals_.not_compared_in_future;
  }
  if (events_ != nullptr) {
    events_->PairNotCompared(reference_path, sweep_path, cause);
  }
}

void SweepRun::CountFailure(const std::string& sweep_path,
                            EraseFailureCause cause) {
  ++totals_.erase_failures;
  switch (cause) {
    case EraseFailureCause::kNeedsForce:
      ++totals_.failures_needing_force;
      break;
    case EraseFailureCause::kRefused:
      ++totals_.failures_refused;
      break;
    case EraseFailureCause::kChanged:
      ++totals_.failures_changed;
      break;
  }
  // A preview's failure is the one the real run would meet: its line is
  // the real run's.
  ports_.log.GuardedAppend(mode_ == ErasureMode::kTrash
                               ? TrashFailedLine(sweep_path)
                               : EraseFailedLine(sweep_path));
  if (events_ != nullptr) events_->EraseFailed(sweep_path, cause);
}

void SweepRun::RemoveDuplicate(const std::string& sweep_path,
                               const std::string& size_text) {
  SweepPorts& p = ports_;
  ++totals_.erased;
  const int64_t size = SizeOfText(size_text);
  totals_.bytes_freed += size;
  p.log.GuardedAppend(mode_ == ErasureMode::kTrash ? FileTrashedLine(sweep_path)
                      : mode_ == ErasureMode::kPreview
                          ? PreviewErasedLine(sweep_path)
                          : FileErasedLine(sweep_path));
  if (events_ != nullptr) events_->FileErased(sweep_path, size);
  MarkUsed(sweep_path);
  if (!p.options.IsChecked(RunOption::kRemoveEmptyFolders)) return;
  std::vector<std::string> removed;
  // The host paths only a reader of the steps needs.
  std::vector<std::optional<std::string>> host_paths;
  try {
    RmEmptyDir(p.files, p.reference_view, p.sweep_view, FolderPart(sweep_path),
               removed, events_ != nullptr ? &host_paths : nullptr);
  } catch (...) {
    // A view that could not move ends the climb with an error; the folders
    // removed before it are gone all the same.
    totals_.folders_removed += static_cast<int64_t>(removed.size());
    throw;
  }
  totals_.folders_removed += static_cast<int64_t>(removed.size());
  // A trash run removes the folders as any run does: only a preview's
  // lines differ.
  for (size_t i = 0; i < removed.size(); ++i) {
    const std::string& folder = removed[i];
    p.log.GuardedAppend(mode_ == ErasureMode::kPreview
                            ? PreviewFolderRemovedLine(folder)
                            : FolderRemovedLine(folder));
    if (events_ != nullptr) events_->FolderRemoved(folder, host_paths[i]);
  }
}

void SweepRun::NoteFolderNotRead(const std::string& folder, int dos_code) {
  // A folder both sides list (one inside the other) is one folder.
  if (!folders_not_read_told_.insert(folder).second) return;
  folders_not_read_.push_back({folder, dos_code});
  ++totals_.folders_not_read;
  if (events_ != nullptr) events_->FolderNotRead(folder, dos_code);
}

void SweepRun::MarkUsed(const std::string& erased_path) {
  // An erased file must not serve as a reference later in this run.
  const int64_t row = search_->FindPath(erased_path);
  if (row < 0) return;
  const std::string old_text = ports_.reference.Cell(kSize, row);
  ports_.reference.SetCell(kSize, row, kMarkOfUse);
  search_->SizeChanged(row, old_text, kMarkOfUse);
}

}  // namespace dupereap
