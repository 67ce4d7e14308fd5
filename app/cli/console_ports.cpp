#include "app/cli/console_ports.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <string_view>
#include <utility>

#ifdef _WIN32
#include <windows.h>
// winbase.h names an old call Yield, a macro that would eat the method.
#undef Yield
#include "dos/win32/erasure_steps.h"
#else
#include <pthread.h>
#include <unistd.h>

#include "dos/posix/erasure_steps.h"
#endif

#include "app/cli/utf8_character.h"
#include "text/cp932.h"
#include "dos/dos_error.h"

namespace dupereap::cli {

namespace {

// Set by the handler (a signal handler, or on Windows the console's own
// thread): a lock-free atomic serves both.
std::atomic<bool> interrupt_pending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

#ifdef _WIN32
std::atomic<int> interrupts_seen{0};

// The system ends the program when the handler of a close, logoff or
// shutdown event returns, or some 5 seconds after the event: the run has
// the first part of that to stop and tell its end (the program's exit then
// ends the handler too), the rest is for an erasure between its steps.
constexpr DWORD kStopGraceMs = 3000;
constexpr DWORD kStepsGraceMs = 1000;

BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (interrupts_seen.fetch_add(1) == 0) {
        interrupt_pending = true;
        return TRUE;
      }
      // The second Ctrl-C takes the default way, the program's end, once
      // no erasure is between its steps.
      win32::CloseErasureSteps(INFINITE);
      return FALSE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      interrupts_seen.fetch_add(1);
      interrupt_pending = true;
      Sleep(kStopGraceMs);
      win32::CloseErasureSteps(kStepsGraceMs);
      return TRUE;
    default:
      return FALSE;
  }
}
#else
// The first stop signal taken (SIGINT, SIGTERM or SIGHUP), or 0.
std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// SIGQUIT (Ctrl-\) is never a stop request, only the program's end.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Ends the program by `signal` itself, as the signal's default action: a
// shell sees the program killed by it. Async-signal-safe.
[[noreturn]] void EndBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);  // not reached: each one's default action ends
}

// Runs on whichever thread the signal lands: atomics only.
extern "C" void OnStopSignal(int signal) {
  const int saved_errno = errno;
  int none = 0;
  if (signal != SIGQUIT && stop_signal.compare_exchange_strong(none, signal)) {
    interrupt_pending = true;
  } else {
    // The second signal ends the program, at once unless an erasure is
    // between its steps: then as that erasure leaves them.
    EndOutsideErasureSteps(EndBySignal, signal);
  }
  errno = saved_errno;
}
#endif

std::string Utf8Line(const std::string& sjis) {
  if (auto utf8 = Cp932ToUtf8(sjis)) return *utf8;
  return ToUtf8ForDisplay(sjis);
}

// A count (never below 0) with its thousands grouped: "1,412,345,678".
std::string Grouped(int64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// "1 file", "2 files".
std::string Counted(int64_t n, const char* one, const char* many) {
  return Grouped(n) + " " + (n == 1 ? one : many);
}

// "312 bytes freed", or "1.4 GB freed (1,412,345,678 bytes)": powers of
// 1000, as file managers and disk makers count.
std::string BytesText(int64_t bytes, const std::string& what) {
  if (bytes < 1000) return Counted(bytes, "byte", "bytes") + " " + what;
  static const char* const kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1000;
  size_t unit = 0;
  // 999.95 would show as 1000.0 of the smaller unit.
  while (value >= 999.95 && unit + 1 < std::size(kUnits)) {
    value /= 1000;
    ++unit;
  }
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.1f %s", value, kUnits[unit]);
  return std::string(shown) + " " + what + " (" + Grouped(bytes) + " bytes)";
}

// How the summary counts the entries left out for a cause.
std::string LeftOutCountText(LeftOutCause cause, int64_t n) {
  switch (cause) {
    case LeftOutCause::kNoShiftJisForm:
      return Grouped(n) + " without a Shift-JIS form";
    case LeftOutCause::kForbiddenName:
      return Grouped(n) + " with a name DOS forbids";
    case LeftOutCause::kCaseCollision:
      return Grouped(n) +
             (n == 1 ? " in a case collision" : " in case collisions");
    case LeftOutCause::kNotFileOrFolder:
      return Counted(n, "link, FIFO, socket or device",
                     "links, FIFOs, sockets or devices");
    case LeftOutCause::kPseudoFileSystem:
      return Counted(n, "pseudo file system mount point",
                     "pseudo file system mount points");
    case LeftOutCause::kInterruptedErasure:  // on a line of its own
      return Grouped(n) + " not put back";
  }
  return Grouped(n);
}

// The cause as a line of the entry list names it.
const char* LeftOutCauseText(LeftOutCause cause) {
  switch (cause) {
    case LeftOutCause::kNoShiftJisForm:
      return "no Shift-JIS form";
    case LeftOutCause::kForbiddenName:
      return "a name DOS forbids";
    case LeftOutCause::kCaseCollision:
      return "case collision";
    case LeftOutCause::kNotFileOrFolder:
      return "link, FIFO, socket or device";
    case LeftOutCause::kPseudoFileSystem:
      return "pseudo file system";
    case LeftOutCause::kInterruptedErasure:
      return "left by an interrupted erasure";
  }
  return "unknown";
}

constexpr LeftOutCause kLeftOutCauses[] = {
    LeftOutCause::kNoShiftJisForm, LeftOutCause::kForbiddenName,
    LeftOutCause::kCaseCollision, LeftOutCause::kNotFileOrFolder,
    LeftOutCause::kPseudoFileSystem};

// A host path as one line of a terminal can show it: a control byte, a byte
// that is no UTF-8 and the backslash itself as "\xNN" (the backslash as
// "\\"), so that the line is the path's only reading. On Windows the
// backslash is the separator, which no name holds: it stays as it is.
std::string EscapedHostPath(std::string_view path) {
#ifdef _WIN32
  constexpr bool kBackslashInNames = false;
#else
  constexpr bool kBackslashInNames = true;
#endif
  std::string out;
  while (!path.empty()) {
    const unsigned char c = static_cast<unsigned char>(path[0]);
    const size_t length = Utf8CharacterLength(path);
    if (c == '\\' && kBackslashInNames) {
      out += "\\\\";
    } else if (length == 0 || c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out.append(path.substr(0, length));
      path.remove_prefix(length);
      continue;
    }
    path.remove_prefix(1);
  }
  return out;
}

}  // namespace

StreamLog::Refusal::Refusal() : Error(Sjis("行を挿入できません")) {}

void StreamLog::Fail(int error_number) {
  if (failed_) return;
  failed_ = true;
#ifdef _WIN32
  // The C library has no errno for a pipe whose reader has gone
  // (ERROR_NO_DATA) and says EINVAL: it is the broken pipe of every system.
  if (error_number == EINVAL &&
      (_doserrno == ERROR_NO_DATA || _doserrno == ERROR_BROKEN_PIPE)) {
    error_number = EPIPE;
  }
#endif
  // A short write that left errno alone still failed: EIO names it.
  failure_errno_ = error_number != 0 ? error_number : EIO;
}

bool StreamLog::Write(const std::string& line, bool flush) {
  if (!lines_shown_) return !failed_;
  return WriteText(Utf8Line(line), flush);
}

bool StreamLog::WriteText(const std::string& utf8_line, bool flush) {
  if (failed_) return false;
  if (before_write_) before_write_();
  const std::string text = utf8_line + "\n";
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() ||
      (flush && std::fflush(out_) != 0)) {
    Fail(errno);
    return false;
  }
  return true;
}

void StreamLog::PlainAppend(const std::string& line) {
  if (!Write(line, /*flush=*/true)) throw Refusal();
}

void StreamLog::GuardedAppend(const std::string& line) {
  // A refused line is lost, as a full pane loses its lines; the Deliver
  // before the next change on disk then stops the run.
  Write(line, /*flush=*/false);
}

bool StreamLog::Deliver() {
  if (failed_) return false;
  errno = 0;
  if (std::fflush(out_) != 0) {
    Fail(errno);
    return false;
  }
  return true;
}

ProgressLineGauge::~ProgressLineGauge() { Clear(); }

void ProgressLineGauge::SetMaxValue(int64_t value) {
  if (value == max_) return;
  max_ = value;
  last_percent_ = -1;
  Draw();
}

void ProgressLineGauge::SetProgress(int64_t value) {
  if (value == progress_ || value < 0 || value > max_) return;
  progress_ = value;
  Draw();
}

void ProgressLineGauge::Draw() {
  if (!draw_) return;
  const int percent = max_ > 0 ? static_cast<int>(progress_ * 100 / max_) : 0;
  // Redrawn only when the figure shown changes: one write per percent.
  if (percent == last_percent_) return;
  last_percent_ = percent;
  // The listing's longer text would show past the figure's end.
  std::fprintf(err_, "%s%3d%% (%lld/%lld)", listing_shown_ ? "\r\033[K" : "\r",
               percent, static_cast<long long>(progress_),
               static_cast<long long>(max_));
  std::fflush(err_);
  drawn_ = true;
  listing_shown_ = false;
}

void ProgressLineGauge::ShowListing(int64_t reference_files,
                                    int64_t sweep_files) {
  if (!draw_) return;
  const auto now = std::chrono::steady_clock::now();
  if (listing_shown_ && now - listing_drawn_at_ < kListingInterval) return;
  std::string text =
      "listing: " +
      Counted(reference_files, "reference file", "reference files") + ", " +
      Counted(sweep_files, "sweep file", "sweep files");
  if (listing_shown_ && text == listing_text_) return;
  std::fprintf(err_, "\r\033[K%s", text.c_str());
  std::fflush(err_);
  listing_text_ = std::move(text);
  listing_drawn_at_ = now;
  listing_shown_ = true;
  drawn_ = true;
  last_percent_ = -1;
}

void ProgressLineGauge::Clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", err_);
  std::fflush(err_);
  drawn_ = false;
  listing_shown_ = false;
  last_percent_ = -1;
}

bool FixedOptions::IsChecked(RunOption option) const {
  switch (option) {
    case RunOption::kReferenceSubfolders:
      return args_.reference_subfolders;
    case RunOption::kSweepSubfolders:
      return args_.sweep_subfolders;
    case RunOption::kForce:
      return args_.force;
    case RunOption::kRemoveEmptyFolders:
      return args_.remove_empty_folders;
  }
  return false;
}

#ifdef _WIN32
void InstallInterruptHandler() {
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool StopRequested() { return interrupts_seen.load() > 0; }

int StoppedStatus() { return 130; }
#else
void InstallInterruptHandler() {
  for (const int signal : kStopSignals) {
    struct sigaction action {};
    // A signal the tool was started with ignored (nohup, a shell's
    // background job) stays ignored.
    if (sigaction(signal, nullptr, &action) == 0 &&
        action.sa_handler == SIG_IGN) {
      continue;
    }
    action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
}

bool StopRequested() { return stop_signal.load() != 0; }

int StoppedStatus() {
  const int signal = stop_signal.load();
  return 128 + (signal != 0 ? signal : SIGINT);
}
#endif

bool TakeInterrupt() { return interrupt_pending.exchange(false); }

void InterruptYielder::ShowListing(ProgressLineGauge& gauge,
                                   const FileInventory& reference,
                                   const FileInventory& sweep,
                                   std::function<bool()> scans_done) {
  listing_gauge_ = &gauge;
  reference_ = &reference;
  sweep_ = &sweep;
  scans_done_ = std::move(scans_done);
}

void InterruptYielder::Yield() {
  if (listing_gauge_ != nullptr && scans_done_ && !scans_done_()) {
    listing_gauge_->ShowListing(reference_->RowCount() - 1,
                                sweep_->RowCount() - 1);
  }
  bool click = TakeInterrupt();
  if (log_ != nullptr && log_->Failed() && !log_failure_taken_) {
    log_failure_taken_ = true;
    click = true;
  }
  if (click && click_) click_();
}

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

std::string PutBackLineText(const PutBackEntry& entry) {
  return std::string("dupereap-cli: ") +
         (entry.done ? "put back " : "would put back ") +
         EscapedHostPath(entry.host_path) +
         " (left by an interrupted erasure)\n";
}

std::string RunSummaryText(int64_t reference_files, int64_t sweep_files,
                           const RunTotals& totals,
                           const LeftOutTally& left_out, bool each_left_out,
                           SummaryMode mode, const PutBackTally& put_back) {
  const std::string kPrefix = "dupereap-cli: ";
  std::string text =
      kPrefix + "listed " +
      Counted(reference_files, "reference file", "reference files") + " and " +
      Counted(sweep_files, "sweep file", "sweep files") + "\n";
  // What became of the duplicates: erased, moved to the trash (their bytes
  // are freed once the trash is emptied), or only previewed.
  const int64_t duplicates = totals.erased;
  const int64_t failed = totals.erase_failures;
  const int64_t folders = totals.folders_removed;
  switch (mode) {
    case SummaryMode::kErased:
      text += kPrefix + "erased " +
              Counted(duplicates, "duplicate", "duplicates") + ", " +
              BytesText(totals.bytes_freed, "freed") + "; " +
              Counted(failed, "erasure", "erasures") + " failed; " +
              Counted(folders, "folder", "folders") + " removed\n";
      break;
    case SummaryMode::kTrashed:
      text += kPrefix + "moved " +
              Counted(duplicates, "duplicate", "duplicates") +
              " to the trash, " + BytesText(totals.bytes_freed, "in all") +
              "; " + Counted(failed, "move", "moves") + " failed; " +
              Counted(folders, "folder", "folders") + " removed\n";
      break;
    case SummaryMode::kPreviewed:
      text += kPrefix + "dry run: would erase " +
              Counted(duplicates, "duplicate", "duplicates") + ", " +
              BytesText(totals.bytes_freed, "to free") + "; " +
              Counted(failed, "erasure", "erasures") + " would fail; " +
              Counted(folders, "folder", "folders") +
              " would be removed; nothing was changed\n";
      break;
  }
  // Why the duplicates that stayed were not erased, by cause.
  if (failed > 0) {
    const bool moves = mode == SummaryMode::kTrashed;
    text += kPrefix +
            Counted(failed, moves ? "move" : "erasure",
                    moves ? "moves" : "erasures") +
            (mode == SummaryMode::kPreviewed ? " would fail" : " failed");
    const char* cause_separator = ": ";
    const auto cause = [&](int64_t n, const char* one, const char* many) {
      if (n == 0) return;
      text += cause_separator + Grouped(n) + (n == 1 ? one : many);
      cause_separator = "; ";
    };
    cause(totals.failures_needing_force, " needs --force", " need --force");
    cause(totals.failures_refused, " refused by the system",
          " refused by the system");
    cause(totals.failures_changed, " changed during the run",
          " changed during the run");
    text += "\n";
  }
  // The leftovers of interrupted erasures have a line of their own.
  const int64_t not_put_back =
      left_out.Count(LeftOutCause::kInterruptedErasure);
  const int64_t left_out_count =
      static_cast<int64_t>(left_out.Entries().size()) - not_put_back;
  text += kPrefix + Counted(left_out_count, "entry", "entries") +
          " left out of the DOS view";
  const char* separator = ": ";
  for (const LeftOutCause cause : kLeftOutCauses) {
    const int64_t n = left_out.Count(cause);
    if (n == 0) continue;
    text += separator + LeftOutCountText(cause, n);
    separator = "; ";
  }
  text += "\n";
  const int64_t leftovers = put_back.Count() + not_put_back;
  if (leftovers > 0) {
    text += kPrefix +
            (leftovers == 1 ? "1 file left by an interrupted erasure"
                            : Grouped(leftovers) +
                                  " files left by interrupted erasures");
    separator = ": ";
    if (put_back.Count() > 0) {
      text += separator + Grouped(put_back.Count()) +
              (mode == SummaryMode::kPreviewed ? " would be put back"
                                               : " put back");
      separator = "; ";
    }
    if (not_put_back > 0) {
      text += separator +
              LeftOutCountText(LeftOutCause::kInterruptedErasure, not_put_back);
    }
    text += "\n";
  }
  // A leftover not put back is named whatever the verbosity: it may be the
  // only copy of a file, under a hidden name no file manager shows.
  for (const auto& [path, cause] : left_out.Entries()) {
    if (cause != LeftOutCause::kInterruptedErasure) continue;
    text += kPrefix + "not put back (" + LeftOutCauseText(cause) +
            "): " + EscapedHostPath(path) + "\n";
  }
  if (each_left_out) {
    for (const auto& [path, cause] : left_out.Entries()) {
      if (cause == LeftOutCause::kInterruptedErasure) continue;
      text += kPrefix + "left out (" + LeftOutCauseText(cause) +
              "): " + EscapedHostPath(path) + "\n";
    }
  }
  return text;
}

}  // namespace dupereap::cli
