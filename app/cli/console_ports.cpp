#include "app/cli/console_ports.h"

#include <cerrno>
#include <csignal>

#include "text/cp932.h"
#include "dos/dos_error.h"

namespace dupereap::cli {

namespace {

volatile std::sig_atomic_t interrupt_pending = 0;

extern "C" void OnInterrupt(int) { interrupt_pending = 1; }

std::string Utf8Line(const std::string& sjis) {
  if (auto utf8 = Cp932ToUtf8(sjis)) return *utf8;
  return ToUtf8ForDisplay(sjis);
}

}  // namespace

StreamLog::Refusal::Refusal() : Error(Sjis("行を挿入できません")) {}

void StreamLog::Fail(int error_number) {
  if (failed_) return;
  failed_ = true;
  // A short write that left errno alone still failed: EIO names it.
  failure_errno_ = error_number != 0 ? error_number : EIO;
}

bool StreamLog::Write(const std::string& line, bool flush) {
  if (failed_) return false;
  if (before_write_) before_write_();
  const std::string text = Utf8Line(line) + "\n";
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
  std::fprintf(err_, "\r%3d%% (%lld/%lld)", percent,
               static_cast<long long>(progress_), static_cast<long long>(max_));
  std::fflush(err_);
  drawn_ = true;
}

void ProgressLineGauge::Clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", err_);
  std::fflush(err_);
  drawn_ = false;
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

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // The next Ctrl-C takes the default way: the program ends at once.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
}

bool TakeInterrupt() {
  if (!interrupt_pending) return false;
  interrupt_pending = 0;
  return true;
}

void InterruptYielder::Yield() {
  bool click = TakeInterrupt();
  if (log_ != nullptr && log_->Failed() && !log_failure_taken_) {
    log_failure_taken_ = true;
    click = true;
  }
  if (click && click_) click_();
}

}  // namespace dupereap::cli
