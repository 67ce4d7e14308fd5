// The run's log for a terminal: every line on standard output, so that a
// caller that pipes it learns what was done to each file, and a reader that
// goes away stops the run before it changes anything more.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "dos/dos_error.h"
#include "engine/run_ports.h"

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

}  // namespace dupereap::cli
