#include "app/cli/stream_log.h"

#include <cerrno>

#include "app/cli/host_system.h"
#include "text/cp932.h"

namespace dupereap::cli {

namespace {

std::string Utf8Line(const std::string& sjis) {
  if (auto utf8 = Cp932ToUtf8(sjis)) return *utf8;
  return ToUtf8ForDisplay(sjis);
}

}  // namespace

StreamLog::Refusal::Refusal() : Error(Sjis("行を挿入できません")) {}

void StreamLog::Fail(int error_number) {
  if (failed_) return;
  failed_ = true;
  error_number = StreamWriteErrno(error_number);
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

}  // namespace dupereap::cli
