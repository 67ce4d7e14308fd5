// The services one session of the window runs on, as its command line's
// modes make them (the session's set-up, app/session/run_session.h, the same
// as the tool's), and what the window is given of it: the mode of its runs,
// their jobs, and with --trash the check of the sweep folder's trash before
// each run.
#pragma once

#include <memory>

#include "app/session/run_session.h"
#include "app/window/window_arguments.h"
#include "dos/dos_drives.h"
#include "dos/file_services.h"

namespace dupereap {

class TForm1;

class WindowSession {
 public:
  // Over the system's own services on its own drives.
  explicit WindowSession(const WindowArguments& args) : session_(args) {}
  // Over `disk`, services on the drive table `drives`. The trash is the one
  // the process's environment names (HOME, XDG_DATA_HOME).
  WindowSession(std::unique_ptr<FileServices> disk, DriveTable drives,
                const WindowArguments& args)
      : session_(std::move(disk), std::move(drives), args) {}
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // What the window is made over: the folder lists and the runs.
  FileServices& Files() { return session_.Files(); }
  // Gives `form` the session's mode, jobs and start check; the session must
  // outlive the form.
  void Apply(TForm1& form);

 private:
  RunSession session_;
};

}  // namespace dupereap
