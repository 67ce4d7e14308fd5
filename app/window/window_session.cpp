#include "app/window/window_session.h"

#include "app/window/form1.h"
#include "app/window/window_run_ports.h"
#include "dos/preview_file_services.h"
#ifndef _WIN32
#include "app/window/sweep_trash_check.h"
#endif

namespace dupereap {

#ifdef _WIN32
WindowSession::WindowSession(std::unique_ptr<FileServices> disk,
                             const WindowArguments& args)
    : mode_(ModeOf(args)), jobs_(args.jobs), disk_(std::move(disk)) {
  disk_->SetPutBackScope("", false);  // nothing here leaves leftovers
  // The arguments refuse --trash on this system.
  if (args.dry_run) preview_ = std::make_unique<PreviewFileServices>(*disk_);
}
#else
WindowSession::WindowSession(std::unique_ptr<FileServices> disk,
                             const DriveTable& /*drives*/,
                             const WindowArguments& args)
    : mode_(ModeOf(args)), jobs_(args.jobs), disk_(std::move(disk)) {
  // Leftovers of interrupted erasures go back only where a run sets it, in
  // its sweep folder: none in the folders the lists merely show.
  disk_->SetPutBackScope("", false);
  // Beneath a preview too, as the tool's: a dry run then shows what a
  // trashing run would do, and is refused where that run would be.
  if (args.trash) {
    trash_ =
        std::make_unique<FreedesktopTrash>(TrashEnvironment::OfProcess());
    disk_->SetWastebasket(trash_.get());
    start_check_ = std::make_unique<SweepTrashCheck>(*disk_, *trash_);
  }
  if (args.dry_run) preview_ = std::make_unique<PreviewFileServices>(*disk_);
}
#endif

WindowSession::~WindowSession() = default;

void WindowSession::Apply(TForm1& form) {
  form.SetErasureMode(mode_);
  if (jobs_ > 0) form.SetJobs(jobs_);
  form.SetRunStartCheck(start_check_.get());
}

}  // namespace dupereap
