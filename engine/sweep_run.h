// The sweep run: from a press of the start button to "終了しました".
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/candidate_search.h"
#include "engine/content_comparer.h"
#include "engine/file_inventory.h"
#include "engine/run_events.h"
#include "engine/run_ports.h"
#include "engine/run_totals.h"
#include "engine/sweep_verdicts.h"
#include "dos/file_services.h"
#include "folders/folder_picker.h"

namespace dupereap {

// Everything the run reaches of the window and the disk.
struct SweepPorts {
  RunLog& log;
  Gauge& gauge;
  StartStopButton& button;
  RunOptions& options;
  FolderPicker& reference_view;  // the reference side's folder list
  FolderPicker& sweep_view;      // the sweep side's folder list
  Yielder& yielder;
  FileServices& files;
  FileInventory& reference;  // the reference side's file list
  FileInventory& sweep;      // the sweep side's file list
};

class SweepRun {
 public:
  explicit SweepRun(SweepPorts ports);
  ~SweepRun();

  // The run, from a press of the start button to "終了しました". Errors it
  // does not catch leave it (the caller shows them in the error box) and
  // leave the button as it was then. A call that arrives while an earlier
  // run is still in progress (inside one of its yields) does nothing.
  void Run();
  // The stop request (a press of the stop button): sets the stop flag, logs
  // it and gives the button back its start handler.
  void RequestStop();

  // True while a Run is on the stack.
  bool InProgress() const { return in_progress_; }
  uint8_t StopFlag() const { return stop_flag_; }
  // What the last run did, or the one in progress so far; a run that an
  // error broke off keeps what it had done until then. Each run starts them
  // at zero.
  const RunTotals& Totals() const { return totals_; }
  // The folders the last run's scans could not read, each once, in the
  // order met, with the DOS code of the failure (RunEvents::FolderNotRead).
  struct FolderNotRead {
    std::string folder;
    int dos_code = 0;
  };
  const std::vector<FolderNotRead>& FoldersNotRead() const {
    return folders_not_read_;
  }

  // How many threads work out, ahead of the run, what each sweep row's walk
  // will find (engine/sweep_verdicts.h); 1, the default, for none: the run
  // then walks and compares every row itself. The run's log, erasures and
  // errors are the same either way. Not while a run is in progress.
  void SetJobs(int jobs) { jobs_ = jobs < 1 ? 1 : jobs; }
  int Jobs() const { return jobs_; }

  // What the runs do with a duplicate (erase, the default; trash; or a
  // preview that only tells), which picks the log's lines for it. The
  // services must act accordingly (a wastebasket set, or the preview's
  // services); not while a run is in progress.
  void SetErasureMode(ErasureMode mode) { mode_ = mode; }
  ErasureMode Mode() const { return mode_; }
  // Who hears of each step as data (null: nobody); not while a run is in
  // progress. `events` must outlive its use here.
  void SetEvents(RunEvents* events) { events_ = events; }

  // Replaces how candidates are found (indexed, with content digests, by
  // default); not while a run is in progress. A run with a search or a
  // content test of its own has no workers, whatever SetJobs said.
  void SetCandidateSearch(std::unique_ptr<CandidateSearch> search);
  // Replaces the content test (FilesIdentical by default); not while a run
  // is in progress.
  void SetContentComparer(std::unique_ptr<ContentComparer> comparer);

 private:
  void SweepRow(int64_t j);
  // The worker's outcome for a pair when it still holds: neither file was
  // touched by this run since the worker saw it.
  const PairOutcome* Standing(const PairOutcome& outcome) const;
  void Touch(const FileIdentity& file);
  // Makes `step` (a look or a comparison, which change nothing); should it
  // find descriptors short while workers hold some, dismisses the workers
  // and makes it once more.
  template <typename Step>
  auto AloneIfShort(const Step& step) -> decltype(step());
  void RemoveDuplicate(const std::string& sweep_path,
                       const std::string& size_text);
  // Counts a failed erase by its cause and tells it (log line, event).
  void CountFailure(const std::string& sweep_path, EraseFailureCause cause);
  // Counts a pair not compared by its cause and tells it (an event; no log
  // line).
  void CountNotCompared(const std::string& reference_path,
                        const std::string& sweep_path, NotComparedCause cause);
  void MarkUsed(const std::string& erased_path);
  // Counts and tells a folder a scan could not read, once per run.
  void NoteFolderNotRead(const std::string& folder, int dos_code);

  SweepPorts ports_;
  std::unique_ptr<CandidateSearch> search_;
  std::unique_ptr<ContentComparer> comparer_;
  bool own_search_ = false;  // a search or a content test set by SetX
  int jobs_ = 1;
  ErasureMode mode_ = ErasureMode::kErase;
  RunEvents* events_ = nullptr;
  SweepVerdicts* verdicts_ = nullptr;  // the workers of the run under way
  // The files (device, inode) this run reset, tried to erase or erased.
  std::set<std::pair<uint64_t, uint64_t>> touched_;
  uint8_t stop_flag_ = 0;
  bool in_progress_ = false;
  RunTotals totals_;
  std::vector<FolderNotRead> folders_not_read_;
  std::set<std::string> folders_not_read_told_;
};

}  // namespace dupereap
