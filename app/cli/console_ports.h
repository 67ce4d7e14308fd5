// The run's window operations for a terminal: the log on standard output,
// the gauge as a progress line on standard error, Ctrl-C (and SIGTERM,
// SIGHUP) as the click on the stop button; and what the tool tells on
// standard error after the run, its summary.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "app/cli/cli_arguments.h"
#include "engine/file_inventory.h"
#include "engine/run_ports.h"
#include "engine/run_totals.h"
#include "dos/dos_error.h"
#include "dos/file_services.h"

namespace dupereap::cli {

// Every line as one UTF-8 line on `out`. Guarded lines (one or more per
// pair found) are left in the stream's buffer, which Deliver empties before
// each change on disk; plain lines (the few that frame a run) are written out
// at once.
//
// A write or flush that fails leaves the log failed for good: a reader that
// has gone or an output that refuses bytes does not come back, and a line
// written after a lost one would tell a story with a hole in it. From then on
// the plain append raises, the guarded one drops its line and Deliver says
// false, so the run erases nothing more.
class StreamLog : public RunLog {
 public:
  // What the plain append raises once the log has failed; its message is the
  // one a full log pane gives.
  class Refusal : public Error {
   public:
    Refusal();
  };

  explicit StreamLog(std::FILE* out) : out_(out) {}
  void PlainAppend(const std::string& line) override;
  void GuardedAppend(const std::string& line) override;
  bool Deliver() override;
  // Runs before each line is written (to clear a progress line on the same
  // terminal).
  void SetBeforeWrite(std::function<void()> f) { before_write_ = std::move(f); }
  // With false, the run's lines are not written (--json writes its
  // objects instead, through WriteText); a failed output still refuses the
  // plain lines, and Deliver still empties the buffer.
  void SetLinesShown(bool shown) { lines_shown_ = shown; }
  // Writes `utf8_line` and a line end as a line of the log; flushed with
  // `flush`. False, with the log failed, when the output refuses it.
  bool WriteText(const std::string& utf8_line, bool flush);

  bool Failed() const { return failed_; }
  // The errno of the first failed write or flush.
  int FailureErrno() const { return failure_errno_; }

 private:
  // False, with the log failed, when the line or the flush is refused.
  bool Write(const std::string& line, bool flush);
  void Fail(int error_number);

  std::FILE* out_;
  std::function<void()> before_write_;
  bool lines_shown_ = true;
  bool failed_ = false;
  int failure_errno_ = 0;
};

// The gauge, drawn as "NN% (j/n)" on `err` when `draw` is set (a terminal);
// kept silently otherwise. While the scans run, the same line tells how many
// files each side has listed so far.
class ProgressLineGauge : public Gauge {
 public:
  ProgressLineGauge(std::FILE* err, bool draw) : err_(err), draw_(draw) {}
  ~ProgressLineGauge() override;
  void SetMaxValue(int64_t value) override;
  void SetProgress(int64_t value) override;
  int64_t MaxValue() const override { return max_; }
  // Draws "listing: N reference files, M sweep files", at most once every
  // kListingInterval: a scan yields once per folder, far more often than a
  // reader can read.
  void ShowListing(int64_t reference_files, int64_t sweep_files);
  // Clears the progress line, so that what follows starts a clean line.
  void Clear();

  static constexpr std::chrono::milliseconds kListingInterval{250};

 private:
  void Draw();

  std::FILE* err_;
  bool draw_;
  bool drawn_ = false;
  // The line shows the listing, longer than the percentage drawn over it.
  bool listing_shown_ = false;
  std::chrono::steady_clock::time_point listing_drawn_at_{};
  std::string listing_text_;
  int64_t max_ = 100;
  int64_t progress_ = 0;
  int last_percent_ = -1;
};

class CliButton : public StartStopButton {
 public:
  void SetCaption(const std::string&) override {}
  void SetClickHandler(ClickHandler handler) override { handler_ = handler; }
  ClickHandler Handler() const { return handler_; }

 private:
  ClickHandler handler_ = ClickHandler::kStart;
};

// The check boxes as the command line set them.
class FixedOptions : public RunOptions {
 public:
  explicit FixedOptions(const CliArguments& args) : args_(args) {}
  bool IsChecked(RunOption option) const override;

 private:
  CliArguments args_;
};

// Installs the handlers of the stop requests: Ctrl-C, SIGTERM and SIGHUP
// (on Windows Ctrl-C, Ctrl-Break and the console's close, logoff and
// shutdown). The first is kept for the next yield; a second one, or
// SIGQUIT, ends the program at once, or, when an erasure is between its
// steps, as soon as it has finished or undone itself (by the second
// signal, which a shell then sees as the program's end).
void InstallInterruptHandler();
// True once, for each stop request kept since the last call.
bool TakeInterrupt();
// Whether a stop request came since the handlers were installed.
bool StopRequested();
// The exit status of a stopped run: 128 + the first stop signal's number
// (SIGINT 130, SIGHUP 129, SIGTERM 143); on Windows 130 for every request.
int StoppedStatus();

// At each yield, a kept Ctrl-C clicks the button. So does, once, the failure
// of `log` when one is given: a run whose log cannot be read any more is
// stopped as the user would stop it, also in a long stretch of comparisons
// that reaches no erasure (and so no Deliver) for a while.
class InterruptYielder : public Yielder {
 public:
  explicit InterruptYielder(std::function<void()> click,
                            const StreamLog* log = nullptr)
      : click_(std::move(click)), log_(log) {}
  void Yield() override;

  // From now on each yield, while `scans_done` says false, shows on `gauge`
  // the files the two inventories hold so far (their rows less the empty
  // last one). The scans yield once per folder.
  void ShowListing(ProgressLineGauge& gauge, const FileInventory& reference,
                   const FileInventory& sweep,
                   std::function<bool()> scans_done);

 private:
  std::function<void()> click_;
  const StreamLog* log_;
  bool log_failure_taken_ = false;
  ProgressLineGauge* listing_gauge_ = nullptr;
  const FileInventory* reference_ = nullptr;
  const FileInventory* sweep_ = nullptr;
  std::function<bool()> scans_done_;
};

// The entries the DOS view left out of the folders the scans listed, each
// host path once (a folder listed from both sides, or twice, is one folder).
class LeftOutTally {
 public:
  // A path told again keeps the cause it was first told with: false.
  bool Add(const LeftOutEntry& entry);
  int64_t Count(LeftOutCause cause) const;
  // Host path -> cause, sorted by the bytes of the paths.
  const std::map<std::string, LeftOutCause>& Entries() const {
    return entries_;
  }

 private:
  std::map<std::string, LeftOutCause> entries_;
};

// The files left by interrupted erasures that the run's searches put back
// (or, in a dry run, would), each temporary path once.
class PutBackTally {
 public:
  // False for a temporary path told before (a folder both sides list).
  bool Add(const PutBackEntry& entry);
  int64_t Count() const { return static_cast<int64_t>(entries_.size()); }

 private:
  std::map<std::string, std::string> entries_;  // temporary -> own path
};

// The line told on standard error as a file is put back (or would be):
//
//   dupereap-cli: put back /home/user/b.txt (left by an interrupted erasure)
//   dupereap-cli: would put back /home/user/b.txt (left by an interrupted
//   erasure)
std::string PutBackLineText(const PutBackEntry& entry);

// The summary of a run for standard error, three or four lines in English:
//
//   dupereap-cli: listed 1,200 reference files and 800 sweep files
//   dupereap-cli: erased 312 duplicates, 1.4 GB freed (1,412,345,678
//   bytes); 2 erasures failed; 5 folders removed
//   dupereap-cli: 3 erasures failed: 1 needs --force; 1 refused by the
//   system; 1 changed during the run
//   dupereap-cli: 7 entries left out of the DOS view: 3 without a Shift-JIS
//   form; 1 with a name DOS forbids; 2 in case collisions; 1 link, FIFO,
//   socket or device
//
// (each line unbroken; a cause none was left out for, or no erasure failed
// for, is not named; the line of failures only when some failed). A
// fourth line comes only when the scans met files left by interrupted
// erasures (not counted in the third):
//
//   dupereap-cli: 3 files left by interrupted erasures: 2 put back; 1 not
//   put back
//
// ("would be put back" in a dry run). With `each_left_out`, one line
// follows per entry left out, by its host path, and one per file not put
// back, by its temporary path:
//
//   dupereap-cli: left out (no Shift-JIS form): /home/user/café
//   dupereap-cli: not put back (left by an interrupted erasure):
//   /home/user/.dupereap-erasing-0123456789abcdef-b.txt
//
// Every line ends with a newline.
// How the run disposed of its duplicates, for the summary's words.
enum class SummaryMode { kErased, kTrashed, kPreviewed };
std::string RunSummaryText(int64_t reference_files, int64_t sweep_files,
                           const RunTotals& totals,
                           const LeftOutTally& left_out, bool each_left_out,
                           SummaryMode mode = SummaryMode::kErased,
                           const PutBackTally& put_back = PutBackTally());

}  // namespace dupereap::cli
