#include "app/session/run_session.h"

#include "dos/preview_file_services.h"
#include "engine/run_jobs.h"

namespace dupereap {

RunSession::RunSession(const SessionOptions& options)
    : RunSession(SystemDrives(), options) {}

// The services on the drive table they are given, once asked of the system.
RunSession::RunSession(DriveTable drives, const SessionOptions& options)
    : RunSession(MakeSystemServices(drives), drives, options) {}

RunSession::RunSession(std::unique_ptr<FileServices> disk, DriveTable drives,
                       const SessionOptions& options)
    : options_(options), drives_(std::move(drives)), disk_(std::move(disk)) {
  // Leftovers of interrupted erasures go back only where a run sets it, in
  // its sweep folder: none in the folders the views merely show.
  disk_->SetPutBackScope("", false);
  // Beneath a preview too: a dry run then shows what a trashing run would
  // do, and is refused where that run would be.
  if (options_.trash) {
    trash_ = MakeSystemTrash(trash_error_);
    if (trash_) disk_->SetWastebasket(&trash_->Basket());
  }
  if (options_.dry_run) {
    preview_ = std::make_unique<PreviewFileServices>(*disk_);
  }
}

RunSession::~RunSession() = default;

int RunSession::RunJobs() const {
  return options_.jobs > 0 ? options_.jobs : DefaultJobs();
}

bool RunSession::CheckTrashFor(const std::string& sweep_folder,
                               const std::string& reference_folder,
                               std::string& error) {
  if (!options_.trash) return true;
  if (!trash_) {
    error = trash_error_;
    return false;
  }
  return trash_->TakeFilesOf(sweep_folder, reference_folder, error);
}

RunStartCheck* RunSession::CheckBeforeEachRun() {
  if (!trash_) return nullptr;
  if (!start_check_) start_check_ = trash_->CheckBeforeEachRun(*disk_, drives_);
  return start_check_.get();
}

}  // namespace dupereap
