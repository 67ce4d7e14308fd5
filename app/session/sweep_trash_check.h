// The window's check, in trash mode, before each run: a trash must take the
// files of the sweep folder chosen in the window, else the run does not
// start (the tool refuses such a sweep folder on its command line).
#pragma once

#include <optional>
#include <string>

#include "app/session/run_start_check.h"
#include "dos/dos_drives.h"
#include "dos/file_services.h"
#include "dos/posix/freedesktop_trash.h"

namespace dupereap {

// The host folder that the DOS folder `dos_folder` ("c:\work\old") names
// through `files` on the drive table `drives`: each folder on its way found,
// below the drive's host folder, as the host entry with the identity the
// services give that folder (never a link). Nothing when a folder on the way
// is missing or has no such entry.
std::optional<std::string> HostFolderOf(FileServices& files,
                                        const DriveTable& drives,
                                        const std::string& dos_folder);

class SweepTrashCheck : public RunStartCheck {
 public:
  // `files` and `trash` (the wastebasket set on the services) must outlive
  // this object.
  SweepTrashCheck(FileServices& files, DriveTable drives,
                  FreedesktopTrash& trash)
      : files_(files), drives_(std::move(drives)), trash_(trash) {}

  // Raises Error (「ごみ箱へ移動できません…」) when no trash can take the
  // files of `sweep_folder`, or its host folder cannot be told, or the
  // trash that would lies in `reference_folder`; else the trash keeps
  // `reference_folder` unchanged for the run.
  void BeforeRun(const std::string& sweep_folder,
                 const std::string& reference_folder) override;

 private:
  FileServices& files_;
  DriveTable drives_;
  FreedesktopTrash& trash_;
};

}  // namespace dupereap
