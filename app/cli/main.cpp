// dupereap-cli: one sweep run, exactly as the window would run it, with its
// log on standard output.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/cli_arguments.h"
#include "app/cli/console_button.h"
#include "app/cli/console_yielder.h"
#include "app/cli/fixed_options.h"
#include "app/cli/host_stop_requests.h"
#include "app/cli/host_system.h"
#include "app/cli/json_events.h"
#include "app/cli/pair_tally.h"
#include "app/cli/progress_line_gauge.h"
#include "app/cli/run_summary.h"
#include "app/cli/scan_tallies.h"
#include "app/cli/stream_log.h"
#include "app/session/run_session.h"
#include "engine/file_inventory.h"
#include "engine/sweep_run.h"
#include "text/cp932.h"
#include "text/message_language.h"
#include "text/translated_text.h"
#include "dos/dos_error.h"
#include "folders/folder_list_model.h"

namespace dupereap::cli {
namespace {

constexpr int kCompleted = 0;
constexpr int kBrokenOff = 1;
constexpr int kMisuse = 2;
// The run completed, but some duplicates proved identical are still there
// (the summary says why).
constexpr int kDuplicatesLeft = 3;

// Says on standard error that the log could not be written, with the cause
// and what became of the run.
void OutputLost(int error_number, const char* outcome) {
  std::fprintf(stderr,
               "dupereap-cli: standard output cannot be written (%s): %s\n",
               ErrorText(error_number).c_str(), outcome);
}

int Misuse(const std::string& message) {
  std::fprintf(stderr, "dupereap-cli: %s\n", message.c_str());
  std::fprintf(stderr, "Try 'dupereap-cli --help' for more information.\n");
  return kMisuse;
}

// The host folder `given` as a folder view shows it: its DOS form on the
// default drive table. Nothing, with `error` set, when it is not a folder or
// has no DOS form.
bool ShowFolder(FileServices& files, FolderListModel& view,
                const std::string& what, const std::string& given,
                std::string& error) {
  std::string resolved;
  if (!ResolveHostFolder(what, given, resolved, error)) return false;
  try {
    // Raises when a folder on the way cannot be read (too many open files,
    // access refused): that cause is the one to tell, not a name left out.
    std::optional<std::string> dos = files.DosPathOfHost(resolved);
    if (!dos) {
      error = what +
              " folder has no DOS form (a name on its way is left out): " +
              given;
      return false;
    }
    view.MoveTo(*dos);
  } catch (const std::exception& e) {
    error = what + " folder cannot be opened: " + given + ": " +
            ToUtf8ForDisplay(ExceptionMessage(e));
    return false;
  }
  return true;
}

int Run(const CliArguments& args) {
  // The system's services; with --dry-run seen through a preview, the
  // folder views as much as the run: each must see what the others would
  // have changed. A dry run changes nothing either way, and prints the log
  // a trashing run would.
  RunSession session(args);
  FileServices* const files = &session.Files();
  StreamLog log(stdout);
  // --json: the run's steps as objects in place of the log's lines, the
  // observers' entries among them from the folder views' first searches on.
  std::unique_ptr<JsonRunEvents> json;
  if (args.json) {
    log.SetLinesShown(false);
    json = std::make_unique<JsonRunEvents>(log, *files);
  }
  // A file an interrupted erasure left is told as a search puts it back
  // (or, in a dry run, would), from the folder views' first searches on: a
  // change on disk, told even with --quiet.
  PutBackTally put_back;
  ProgressLineGauge* gauge_shown = nullptr;  // once the run has one
  files->SetPutBackObserver(
      [&put_back, &gauge_shown, &json](const PutBackEntry& entry) {
        if (!put_back.Add(entry)) return;  // told once
        if (json) json->PutBack(entry);
        if (gauge_shown != nullptr) gauge_shown->Clear();
        const std::string line = PutBackLineText(entry);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
      });
  FolderListModel reference_view(*files);
  FolderListModel sweep_view(*files);
  std::string error;
  if (!ShowFolder(*files, reference_view, "REFERENCE", args.reference, error) ||
      !ShowFolder(*files, sweep_view, "SWEEP", args.sweep, error)) {
    return Misuse(error);
  }
  // Before any erasure: a sweep folder whose files no trash can take, or
  // whose trash lies in the reference folder, is misuse, with nothing
  // touched (never a trash somewhere else instead).
  if (args.trash) {
    std::string sweep_host, reference_host;
    if (!ResolveHostFolder("SWEEP", args.sweep, sweep_host, error) ||
        !ResolveHostFolder("REFERENCE", args.reference, reference_host,
                           error) ||
        !session.CheckTrashFor(sweep_host, reference_host, error)) {
      return Misuse(error);
    }
  }

  ProgressLineGauge gauge(stderr, IsTerminal(stderr));
  gauge_shown = &gauge;
  if (IsTerminal(stdout)) log.SetBeforeWrite([&gauge] { gauge.Clear(); });
  ConsoleButton button;
  FixedOptions options(args);
  ConsoleYielder yielder(&log);
  FileInventory reference;
  FileInventory sweep;
  SweepRun run(SweepPorts{log, gauge, button, options, reference_view,
                          sweep_view, yielder, *files, reference, sweep});
  yielder.Stops(run);
  run.SetJobs(session.RunJobs());
  const ErasureMode mode = session.Mode();
  run.SetErasureMode(mode);
  // The pairs not compared, for the summary's list: heard from the JSON
  // events, or else as the run's only events.
  NotComparedTally not_compared(*files);
  if (json) {
    json->SetNotComparedTally(&not_compared);
    run.SetEvents(json.get());
  } else {
    run.SetEvents(&not_compared);
  }
  yielder.ShowListing(gauge, reference, sweep,
                      [&run] { return run.Totals().scans_done; });
  // The scans make the tool's only searches with wildcards (its folder views
  // never list their subfolders), so the observer hears of what they left
  // out.
  // Only the scans' own: a preview's look into a folder it would remove
  // after them must not count what the real run never lists.
  LeftOutTally left_out;
  files->SetLeftOutObserver([&left_out, &run,
                             &json](const LeftOutEntry& entry) {
    // Each host path once, as the summary counts it.
    if (!run.Totals().scans_done && left_out.Add(entry) && json) {
      json->LeftOut(entry);
    }
  });
  // The summary ends every run that got past its scans, however it ended.
  const auto summarize = [&] {
    if (args.quiet || !run.Totals().scans_done) return;
    // The folders not read by their host paths, asked now (each is still
    // there: nothing of a folder not read is erased).
    std::vector<FolderNotReadEntry> not_read;
    for (const SweepRun::FolderNotRead& f : run.FoldersNotRead()) {
      std::optional<std::string> host;
      try {
        host = files->HostPathOf(f.folder);
      } catch (...) {
      }
      not_read.push_back(
          {host ? *host : ToUtf8ForDisplay(f.folder), f.dos_code});
    }
    const std::string text =
        RunSummaryText(reference.FileCount(), sweep.FileCount(), run.Totals(),
                       left_out, args.verbose, mode, put_back, not_read, not_compared.Pairs());
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  };
  // The last object of --json, with the status it tells, then the summary:
  // an output that refuses it is a lost end, as a log's.
  const auto finish = [&](int status) {
    // Files the run's failed move backs left under a temporary name: a run
    // that leaves one is not a clean one, and each is named.
    const std::vector<LeftAsideFile> aside = files->LeftAsideFiles();
    if (!aside.empty() && status == kCompleted) status = kDuplicatesLeft;
    if (json && !log.Failed()) {
      for (const LeftAsideFile& file : aside) json->LeftAside(file);
      const int64_t not_put_back =
          left_out.Count(LeftOutCause::kInterruptedErasure);
      JsonSummary tail;
      tail.mode = mode;
      tail.reference_files = reference.FileCount();
      tail.sweep_files = sweep.FileCount();
      tail.left_out =
          static_cast<int64_t>(left_out.Entries().size()) - not_put_back;
      tail.not_put_back = not_put_back;
      tail.put_back = put_back.Count();
      tail.folders_not_read = run.Totals().folders_not_read;
      tail.left_aside = static_cast<int64_t>(aside.size());
      tail.exit_status = status;
      if (!json->Summary(run.Totals(), tail)) {
        OutputLost(log.FailureErrno(), "the end of the output is lost");
        if (status != StoppedStatus()) status = kBrokenOff;
      }
    }
    summarize();
    for (const LeftAsideFile& file : aside) {
      const std::string line = LeftAsideLineText(file);
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
    std::fflush(stderr);
    return status;
  };

  InstallInterruptHandler();
  try {
    run.Run();
  } catch (const std::exception& e) {
    gauge.Clear();
    std::fflush(stdout);
    // The log's own refusal says nothing more than the lost output does.
    if (dynamic_cast<const StreamLog::Refusal*>(&e) == nullptr) {
      // As the error box shows it: the message followed by "。".
      const std::string text = ExceptionMessage(e) + Tr("。");
      std::fprintf(stderr, "%s\n", ToUtf8ForDisplay(text).c_str());
      if (json) json->Error(ToUtf8ForDisplay(text));
    }
    if (log.Failed()) {
      OutputLost(log.FailureErrno(),
                 "the run was stopped before its next erasure");
    }
    // An output lost after a stop request (a closed terminal sends SIGHUP
    // and then refuses writes) is the stop's; any other failure is told.
    return finish(StopRequested() && log.Failed() ? StoppedStatus()
                                                  : kBrokenOff);
  }
  gauge.Clear();
  // The end line was flushed, but a log that ends short is not a completed
  // run: the last look at standard output decides.
  if (!log.Deliver()) {
    OutputLost(log.FailureErrno(), "the end of the log is lost");
    return finish(StopRequested() ? StoppedStatus() : kBrokenOff);
  }
  // A stop request decides the status however the run ended: a caller that
  // sent it learns that it was taken. A run that went to its end with
  // duplicates it could not erase says so to its caller.
  if (run.StopFlag() == 1 || StopRequested()) return finish(StoppedStatus());
  return finish(run.Totals().erase_failures > 0 ? kDuplicatesLeft
                                                : kCompleted);
}

}  // namespace
}  // namespace dupereap::cli

int main(int argc, char** argv) {
  using namespace dupereap::cli;
  // The log's lines and the error messages in the locale's language (the
  // tool's own messages are English whatever it is).
  dupereap::SetMessageLanguage(dupereap::LanguageOfEnvironment());
  // Before the first line of output, --help's and misuse's too. A closed
  // pipe is then a failed write, not the end of the program: the run stops
  // before its next erasure and says why.
  PrepareConsole();
  std::vector<std::string> raw = CommandLineArguments(argc, argv);
  std::string error;
  std::optional<CliArguments> args = ParseCliArguments(raw, error);
  if (!args) return Misuse(error);
  if (args->help) {
    std::fputs(UsageText().c_str(), stdout);
    return kCompleted;
  }
  if (args->version) {
    std::printf("dupereap-cli %s\n", DUPEREAP_VERSION);
    return kCompleted;
  }
  if (!dupereap::OpenCp932Conversions()) {
    std::fprintf(stderr, "dupereap-cli: the CP932 conversion cannot be "
                         "loaded (iconv): %s\n",
                 ErrorText(errno).c_str());
    return kBrokenOff;
  }
  try {
    return Run(*args);
  } catch (const std::exception& e) {
    // Failures before the run starts (the file services, the folder views).
    std::fprintf(
        stderr, "dupereap-cli: %s\n",
        dupereap::ToUtf8ForDisplay(dupereap::ExceptionMessage(e)).c_str());
    return kBrokenOff;
  }
}
