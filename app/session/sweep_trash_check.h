// The window's check, in trash mode, before each run: a trash must take the
// files of the sweep folder chosen in the window, else the run does not
// start (the tool refuses such a sweep folder on its command line).
#pragma once

#include <optional>
#include <string>

#include "app/session/run_start_check.h"
#include "dos/file_services.h"
#include "dos/posix/freedesktop_trash.h"

namespace dupereap {

// The host folder that the DOS folder `dos_folder` ("c:\work\old") names
// through `files`, as the services tell it (FileServices::HostPathOf, each
// folder on the way the one its view shows, never a link): nothing when it
// names nothing of the view.
std::optional<std::string> HostFolderOf(FileServices& files,
                                        const std::string& dos_folder);

class SweepTrashCheck : public RunStartCheck {
 public:
  // `files` and `trash` (the wastebasket set on the services) must outlive
  // this object.
  SweepTrashCheck(FileServices& files, FreedesktopTrash& trash)
      : files_(files), trash_(trash) {}

  // Raises Error (「ごみ箱へ移動できません…」) when no trash can take the
  // files of `sweep_folder`, or its host folder cannot be told, or the
  // trash that would lies in `reference_folder`; else the trash keeps
  // `reference_folder` unchanged for the run.
  void BeforeRun(const std::string& sweep_folder,
                 const std::string& reference_folder) override;

 private:
  FileServices& files_;
  FreedesktopTrash& trash_;
};

}  // namespace dupereap
