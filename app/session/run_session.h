// The set-up of the runs of one program's session, as the shared options
// make it, the same for the tool and the window: the system's own services
// (erasing, as designed); with --trash the same with the system's trash set
// as their wastebasket, a sweep folder no trash can take refused before any
// run, and so is one whose trash lies in the reference folder; with
// --dry-run all of it seen through a preview, folder views included, so
// that nothing changes on the disk.
#pragma once

#include <memory>
#include <string>

#include "app/session/host_session.h"
#include "app/session/run_start_check.h"
#include "app/session/session_options.h"
#include "dos/dos_drives.h"
#include "dos/file_services.h"

namespace dupereap {

class RunSession {
 public:
  // Over the system's own services on its own drives.
  explicit RunSession(const SessionOptions& options);
  // Over `disk`, services on the drive table `drives`. The trash is the one
  // the process's environment names (HOME, XDG_DATA_HOME).
  RunSession(std::unique_ptr<FileServices> disk, DriveTable drives,
             const SessionOptions& options);
  ~RunSession();
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;

  // The services on the disk, beneath the preview of a dry run.
  FileServices& Disk() { return *disk_; }
  // What the folder views and the runs are made over.
  FileServices& Files() { return preview_ ? *preview_ : *disk_; }
  ErasureMode Mode() const { return ModeOf(options_); }
  // --jobs as given; 0 when not.
  int Jobs() const { return options_.jobs; }
  // What a run takes: --jobs, or the default.
  int RunJobs() const;

  // For a run over the host folders `sweep_folder` and `reference_folder`
  // (resolved, absolute), before any erasure: with --trash, false with
  // `error` set when no trash can take the sweep folder's files, its trash
  // lies in the reference folder, or the system has none. True without
  // --trash.
  bool CheckTrashFor(const std::string& sweep_folder,
                     const std::string& reference_folder, std::string& error);
  // For runs whose folders are chosen later: with --trash the same check,
  // asked of the DOS folders before each run; null without --trash (or
  // without a trash on this system).
  RunStartCheck* CheckBeforeEachRun();

 private:
  RunSession(DriveTable drives, const SessionOptions& options);

  SessionOptions options_;
  DriveTable drives_;
  // Before the services that hold it, so that it outlives them.
  std::unique_ptr<SessionTrash> trash_;
  std::string trash_error_;  // why there is none, with --trash
  std::unique_ptr<FileServices> disk_;
  std::unique_ptr<RunStartCheck> start_check_;
  std::unique_ptr<FileServices> preview_;
};

}  // namespace dupereap
