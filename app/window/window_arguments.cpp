#include "app/window/window_arguments.h"

#include <algorithm>
#include <iterator>

#include "app/session/host_session.h"
#include "engine/run_jobs.h"
#include "text/translated_text.h"

namespace dupereap {

namespace {

// Qt's own options, by their names (one may be given as -name=value too):
// those that take the next argument as their value when not given so, then
// those that take none.
constexpr const char* kToolkitWithValue[] = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin",
    "-qwindowgeometry", "-qwindowicon", "-qwindowtitle", "-session",
    "-display", "-geometry", "-style", "-stylesheet", "-name", "-title",
    "-visual", "-ncols", "-cmap", "-im", "-inputstyle", "-fontengine"};
constexpr const char* kToolkitWithoutValue[] = {
    "-reverse", "-nograb", "-dograb", "-sync", "-widgetcount",
    "-testability", "-qmljsdebugger"};

bool Named(const std::string& name, const char* const* begin,
           const char* const* end) {
  return std::any_of(begin, end,
                     [&name](const char* option) { return name == option; });
}

bool ToolkitOption(const std::string& arg) {
  if (arg.size() < 2 || arg[0] != '-' || arg[1] == '-') return false;
  const std::string name = arg.substr(0, arg.find('='));
  return Named(name, std::begin(kToolkitWithValue),
               std::end(kToolkitWithValue)) ||
         Named(name, std::begin(kToolkitWithoutValue),
               std::end(kToolkitWithoutValue));
}

bool ToolkitOptionTakesValue(const std::string& arg) {
  return Named(arg, std::begin(kToolkitWithValue), std::end(kToolkitWithValue));
}

enum Own : int { kHelp = 1, kVersion };

const std::vector<ProgramOption> kOwnOptions = {
    {"help", 'h', kHelp},
    {"version", 0, kVersion},
};

}  // namespace

std::optional<WindowArguments> ParseWindowArguments(
    const std::vector<std::string>& args, std::string& error) {
  WindowArguments parsed;
  if (!args.empty()) parsed.toolkit_arguments.push_back(args[0]);
  // Qt's options set aside first, up to "--": the rest is the shared
  // table's.
  std::vector<std::string> ours;
  for (size_t at = 1; at < args.size(); ++at) {
    const std::string& arg = args[at];
    if (arg == "--") {
      ours.insert(ours.end(), args.begin() + static_cast<long>(at), args.end());
      break;
    }
    if (ToolkitOption(arg)) {
      parsed.toolkit_arguments.push_back(arg);
      if (ToolkitOptionTakesValue(arg) && at + 1 < args.size()) {
        parsed.toolkit_arguments.push_back(args[++at]);
      }
      continue;
    }
    ours.push_back(arg);
  }
  const std::optional<CommandLine> line =
      ParseCommandLine(ours, kOwnOptions, error);
  if (!line) return std::nullopt;
  static_cast<SessionOptions&>(parsed) = line->session;
  for (const int option : line->options) {
    if (option == kHelp) parsed.help = true;
    if (option == kVersion) parsed.version = true;
  }
  if (!line->operands.empty()) {
    error = "unexpected argument " + line->operands.front() +
            " (the folders are chosen in the window)";
    return std::nullopt;
  }
  // As the tool's: this system has no trash the program can use yet.
  if (parsed.trash && !SystemHasTrash()) {
    error = "--trash is not available on Windows";
    return std::nullopt;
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
    "Short options combine (-nj4); a long one may be cut to any start that\n"
    "names it alone (--dry).\n"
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
    "Short options combine (-nj4); a long one may be cut to any start that\n"
    "names it alone (--dry).\n"
    "See dupereap-cli --help for the tool.\n");

std::string WindowUsageText() {
  // Windows' text where the system has no trash the window can use.
  std::string text = TrUtf8(SystemHasTrash() ? kUsage : kWindowsUsage);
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
