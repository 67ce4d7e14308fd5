// The services one session of the window runs on, as its command line's
// modes make them: the system's own (erasing, as designed); with --trash the
// same with the trash set as their wastebasket and the sweep folder's trash
// checked before each run; with --dry-run all of it seen through a preview,
// folder lists included, so that nothing changes on the disk.
#pragma once

#include <memory>

#include "app/window/window_arguments.h"
#include "dos/dos_drives.h"
#include "dos/file_services.h"
#ifndef _WIN32
#include "dos/posix/freedesktop_trash.h"
#endif

namespace dupereap {

class RunStartCheck;
class TForm1;

class WindowSession {
 public:
#ifdef _WIN32
  WindowSession(std::unique_ptr<FileServices> disk,
                const WindowArguments& args);
#else
  // `disk`: services on the drive table `drives`. The trash is the one the
  // process's environment names (HOME, XDG_DATA_HOME).
  WindowSession(std::unique_ptr<FileServices> disk, const DriveTable& drives,
                const WindowArguments& args);
#endif
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // What the window is made over: the folder lists and the runs.
  FileServices& Files() { return preview_ ? *preview_ : *disk_; }
  // Gives `form` the session's mode, jobs and start check; the session must
  // outlive the form.
  void Apply(TForm1& form);

 private:
  ErasureMode mode_;
  int jobs_;
#ifndef _WIN32
  // Before the services that hold it, so that it outlives them.
  std::unique_ptr<FreedesktopTrash> trash_;
#endif
  std::unique_ptr<FileServices> disk_;
  std::unique_ptr<RunStartCheck> start_check_;
  std::unique_ptr<FileServices> preview_;
};

}  // namespace dupereap
