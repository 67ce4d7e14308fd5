#include "app/session/host_session.h"
#include "app/session/sweep_trash_check.h"
#include "dos/posix/freedesktop_trash.h"
#include "dos/posix/posix_file_services.h"

namespace dupereap {

namespace {

// The freedesktop.org trash the process's environment names (HOME,
// XDG_DATA_HOME).
class PosixSessionTrash : public SessionTrash {
 public:
  PosixSessionTrash() : trash_(TrashEnvironment::OfProcess()) {}

  Wastebasket& Basket() override { return trash_; }

  bool TakeFilesOf(const std::string& sweep_folder,
                   const std::string& reference_folder,
                   std::string& error) override {
    std::string why;
    const std::optional<std::string> chosen =
        trash_.TrashFor(sweep_folder, why);
    if (!chosen) {
      error = "--trash: no trash can take the files of SWEEP folder " +
              sweep_folder + ": " + why;
      return false;
    }
    if (TrashChangesReference(*chosen, reference_folder, sweep_folder)) {
      error = "--trash: the trash for the files of SWEEP folder " +
              sweep_folder + " is " + *chosen + ", inside REFERENCE folder " +
              reference_folder +
              ", which must stay unchanged: nothing was done";
      return false;
    }
    // Nor any other trash a file of a folder below may go to.
    trash_.KeepUnchanged(reference_folder, sweep_folder);
    return true;
  }

  std::unique_ptr<RunStartCheck> CheckBeforeEachRun(
      FileServices& files, const DriveTable& /*drives*/) override {
    return std::make_unique<SweepTrashCheck>(files, trash_);
  }

 private:
  FreedesktopTrash trash_;
};

}  // namespace

DriveTable SystemDrives() { return DefaultDriveTable(); }

std::unique_ptr<FileServices> MakeSystemServices(const DriveTable& drives) {
  return MakePosixFileServices(drives);
}

MessageLanguage LanguageOfUser() { return LanguageOfEnvironment(); }

bool SystemHasTrash() { return true; }

std::unique_ptr<SessionTrash> MakeSystemTrash(std::string&) {
  return std::make_unique<PosixSessionTrash>();
}

}  // namespace dupereap
