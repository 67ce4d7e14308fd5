#include "app/cli/cli_arguments.h"

#include <charconv>

namespace dupereap::cli {

namespace {

constexpr int kMostJobs = 1024;

// The N of --jobs N: a whole number from 1 to kMostJobs.
std::optional<int> JobsOf(const std::string& text) {
  int jobs = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (error != std::errc() || end != text.data() + text.size() || jobs < 1 ||
      jobs > kMostJobs) {
    return std::nullopt;
  }
  return jobs;
}

}  // namespace

std::optional<CliArguments> ParseCliArguments(
    const std::vector<std::string>& args, std::string& error) {
  CliArguments parsed;
  std::vector<std::string> folders;
  bool options_done = false;
  for (size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      folders.push_back(arg);
    } else if (arg == "--jobs" || arg == "-j" || arg.rfind("--jobs=", 0) == 0 ||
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
      const std::optional<int> jobs = JobsOf(value);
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
    } else if (arg == "--no-reference-subfolders") {
      parsed.reference_subfolders = false;
    } else if (arg == "--no-sweep-subfolders") {
      parsed.sweep_subfolders = false;
    } else if (arg == "--force") {
      parsed.force = true;
    } else if (arg == "--remove-empty-folders") {
      parsed.remove_empty_folders = true;
    } else if (arg == "--dry-run" || arg == "-n") {
      parsed.dry_run = true;
    } else if (arg == "--trash") {
      parsed.trash = true;
    } else if (arg == "--quiet" || arg == "-q") {
      parsed.quiet = true;
      parsed.verbose = false;
    } else if (arg == "--verbose" || arg == "-v") {
      parsed.verbose = true;
      parsed.quiet = false;
    } else {
      error = "unknown option: " + arg;
      return std::nullopt;
    }
  }
  if (parsed.help || parsed.version) return parsed;
  if (folders.size() != 2) {
    error = folders.size() < 2 ? "REFERENCE and SWEEP folders are needed"
                               : "too many arguments";
    return std::nullopt;
  }
  for (const std::string& folder : folders) {
    if (folder.empty()) {
      error = "an empty folder name was given";
      return std::nullopt;
    }
  }
  parsed.reference = folders[0];
  parsed.sweep = folders[1];
  return parsed;
}

std::string UsageText() {
  return "Usage: dupereap-cli [OPTION]... REFERENCE SWEEP\n"
         "Erase every file below SWEEP whose bytes equal those of a file "
         "below\n"
         "REFERENCE at another path, and print the run's log.\n"
         "\n"
         "  --no-reference-subfolders  list REFERENCE itself only\n"
         "  --no-sweep-subfolders      list SWEEP itself only\n"
         "  --force                    erase read-only, hidden and system\n"
         "                             duplicates too (their attributes are\n"
         "                             reset to archive first)\n"
         "  --remove-empty-folders     remove the folders the erasures left\n"
         "                             empty, climbing towards the drive root\n"
         "  -n, --dry-run              print the log the run would print, and\n"
         "                             change nothing on the disk\n"
         "  --trash                    move each duplicate to the trash of its\n"
         "                             own file system instead of erasing it;\n"
         "                             one no trash can take is not erased\n"
         "  -j, --jobs=N               work out the comparisons on N threads\n"
         "                             ahead of the run (default 1: none);\n"
         "                             the log is the same whatever N\n"
         "  -q, --quiet                leave out the summary of the run on\n"
         "                             standard error\n"
         "  -v, --verbose              after the summary, list every entry\n"
         "                             left out of the DOS view, with its\n"
         "                             cause\n"
         "  --help                     show this help and exit\n"
         "  --version                  show the version and exit\n"
         "\n"
         "Ctrl-C, SIGTERM and SIGHUP (on Windows also closing the console,\n"
         "logging off, shutting down) stop the run before its next erasure.\n"
         "A comparison under way is finished first, and when it proves the\n"
         "pair identical that duplicate is still erased. A second stop\n"
         "signal, or SIGQUIT, ends the program at once, but an erasure under\n"
         "way finishes or undoes itself first. A folder or file vanishing\n"
         "mid-run can break the run off with an error (exit status 1);\n"
         "nothing is lost.\n"
         "\n"
         "Exit status: 0 the run completed, 1 an error broke the run off,\n"
         "2 misuse or a folder that does not exist, 128 + the signal's\n"
         "number when stopped (130 Ctrl-C, 129 SIGHUP, 143 SIGTERM; 130 for\n"
         "every stop on Windows).\n";
}

}  // namespace dupereap::cli
