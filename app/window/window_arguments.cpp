#include "app/window/window_arguments.h"

#include <algorithm>
#include <iterator>

#include "engine/run_jobs.h"
#include "text/translated_text.h"

namespace dupereap {

namespace {

// Qt's options that take the next argument as their value (when not given
// as -option=value): that argument is the toolkit's, not a stray one.
bool ToolkitOptionTakesValue(const std::string& arg) {
  static const char* const kWithValue[] = {
      "-platform", "-platformpluginpath", "-platformtheme", "-plugin",
      "-qwindowgeometry", "-qwindowicon", "-qwindowtitle", "-session",
      "-display", "-geometry", "-style", "-stylesheet", "-name", "-title",
      "-visual", "-ncols", "-cmap", "-im", "-inputstyle"};
  return std::any_of(std::begin(kWithValue), std::end(kWithValue),
                     [&arg](const char* option) { return arg == option; });
}

}  // namespace

ErasureMode ModeOf(const WindowArguments& args) {
  if (args.dry_run) return ErasureMode::kPreview;
  return args.trash ? ErasureMode::kTrash : ErasureMode::kErase;
}

std::optional<WindowArguments> ParseWindowArguments(
    const std::vector<std::string>& args, std::string& error) {
  WindowArguments parsed;
  if (!args.empty()) parsed.toolkit_arguments.push_back(args[0]);
  bool options_done = false;
  for (size_t at = 1; at < args.size(); ++at) {
    const std::string& arg = args[at];
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      error = "unexpected argument " + arg +
              " (the folders are chosen in the window)";
      return std::nullopt;
    }
    if (arg == "--jobs" || arg == "-j" || arg.rfind("--jobs=", 0) == 0 ||
        (arg.rfind("-j", 0) == 0 && arg.size() > 2)) {
      std::string value;
      if (arg == "--jobs" || arg == "-j") {
        if (at + 1 == args.size()) {
          error = "option " + arg + " needs a number";
          return std::nullopt;
        }
        value = args[++at];
      } else {
        value = arg.substr(arg[1] == '-' ? 7 : 2);
      }
      const std::optional<int> jobs = JobsOfText(value);
      if (!jobs) {
        error = "invalid number of jobs: " + value + " (1 to " +
                std::to_string(kMostJobs) + ")";
        return std::nullopt;
      }
      parsed.jobs = *jobs;
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--help" || arg == "-h") {
      parsed.help = true;
    } else if (arg == "--version") {
      parsed.version = true;
    } else if (arg == "--dry-run" || arg == "-n") {
      parsed.dry_run = true;
    } else if (arg == "--trash") {
#ifdef _WIN32
      // As the tool's: this system has no trash the program can use yet.
      error = "--trash is not available on Windows";
      return std::nullopt;
#else
      parsed.trash = true;
#endif
    } else if (arg[1] != '-' && arg.size() > 2) {
      // Qt's own options (-platform, -style, ...) pass on to the toolkit.
      parsed.toolkit_arguments.push_back(arg);
      if (ToolkitOptionTakesValue(arg) && at + 1 < args.size()) {
        parsed.toolkit_arguments.push_back(args[++at]);
      }
    } else {
      error = "unknown option " + arg;
      return std::nullopt;
    }
  }
  return parsed;
}

// In English under an English locale (po/en.po), without the Japanese
// captions.
constexpr const char kUsage[] = N_(
    "Usage: dupereap [OPTION]...\n"
    "Opens the DUPEREAP window: pick a reference folder (比較元) and a "
    "sweep\n"
    "folder (削除対象); 開始 erases every file of the sweep folder whose "
    "bytes\n"
    "equal a file of the reference folder at another path, and logs "
    "each\n"
    "step. The same sweep runs headless with dupereap-cli.\n"
    "\n"
    "  -n, --dry-run  every run only logs what it would do, and changes\n"
    "                 nothing on the disk (the title says プレビュー)\n"
    "  --trash        every run moves each duplicate to the trash of "
    "its\n"
    "                 own file system instead of erasing it; a run whose\n"
    "                 sweep folder no trash can take does not start (the\n"
    "                 title says ごみ箱へ移動)\n"
    "  -j, --jobs=N   work out the comparisons on N threads ahead of the\n"
    "                 run (default: %1, or the hardware threads where\n"
    "                 fewer; 1, none, below %2 threads; here %3; fewer\n"
    "                 when file descriptors run short); the log is the\n"
    "                 same whatever N\n"
    "  --help         print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Qt's own options (-platform, -style, ...) are passed on to Qt.\n"
    "See dupereap(1) and dupereap-cli(1).\n");

// On Windows: no --trash (refused there) and no Qt, whose options the
// window over the Win32 controls ignores; the manual pages are not there.
constexpr const char kWindowsUsage[] = N_(
    "Usage: dupereap [OPTION]...\n"
    "Opens the DUPEREAP window: pick a reference folder (比較元) and a "
    "sweep\n"
    "folder (削除対象); 開始 erases every file of the sweep folder whose "
    "bytes\n"
    "equal a file of the reference folder at another path, and logs "
    "each\n"
    "step. The same sweep runs headless with dupereap-cli.\n"
    "\n"
    "  -n, --dry-run  every run only logs what it would do, and changes\n"
    "                 nothing on the disk (the title says プレビュー)\n"
    "  -j, --jobs=N   work out the comparisons on N threads ahead of the\n"
    "                 run (default: %1, or the hardware threads where\n"
    "                 fewer; 1, none, below %2 threads; here %3; fewer\n"
    "                 when file descriptors run short); the log is the\n"
    "                 same whatever N\n"
    "  --help         print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "See dupereap-cli --help for the tool.\n");

std::string WindowUsageText() {
#ifdef _WIN32
  std::string text = TrUtf8(kWindowsUsage);
#else
  (void)kWindowsUsage;
  std::string text = TrUtf8(kUsage);
#endif
  // The default of --jobs as the run takes it: the rule and its constants
  // (engine/run_jobs.h), and what it gives on this machine.
  const std::string values[] = {std::to_string(kMeasuredBestJobs),
                                std::to_string(kFewestThreadsForWorkers),
                                std::to_string(DefaultJobs())};
  for (int i = 0; i < 3; ++i) {
    const std::string mark = "%" + std::to_string(i + 1);
    const size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), values[i]);
  }
  return text;
}

}  // namespace dupereap
