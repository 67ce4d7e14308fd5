// What a session needs of the system it runs on: its drives and file
// services, the trash of --trash, the language of its user. One
// implementation per system (host_session_posix.cpp, host_session_win32.cpp),
// chosen by the build.
#pragma once

#include <memory>
#include <string>

#include "app/session/run_start_check.h"
#include "dos/dos_drives.h"
#include "dos/file_services.h"
#include "text/message_language.h"

namespace dupereap {

// The system's own drives: on Windows its drive letters, elsewhere the host
// root as c:.
DriveTable SystemDrives();

// The file services on the drive table `drives`.
std::unique_ptr<FileServices> MakeSystemServices(const DriveTable& drives);

// The language of the window's texts: the locale variables' where one is
// set; on Windows, where a user sets none, the user's display language
// (English for an English one).
MessageLanguage LanguageOfUser();

// Whether this system has a trash the programs can use.
bool SystemHasTrash();

// The trash of --trash, set as the services' wastebasket.
class SessionTrash {
 public:
  virtual ~SessionTrash() = default;
  virtual Wastebasket& Basket() = 0;
  // For the files below the host folder `sweep_folder`: false, with `error`
  // set, when no trash can take them or the trash that would lies in the
  // host folder `reference_folder` (taking a file would change it); else
  // every trash keeps `reference_folder` unchanged. Makes nothing.
  virtual bool TakeFilesOf(const std::string& sweep_folder,
                           const std::string& reference_folder,
                           std::string& error) = 0;
  // The same asked before each run of the window, of the DOS folders its
  // lists show, over `files` on the drive table `drives` (both must outlive
  // the check).
  virtual std::unique_ptr<RunStartCheck> CheckBeforeEachRun(
      FileServices& files, const DriveTable& drives) = 0;
};

// Null, with `error` set, where this system has none.
std::unique_ptr<SessionTrash> MakeSystemTrash(std::string& error);

}  // namespace dupereap
