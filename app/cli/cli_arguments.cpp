/*
 * Turns the tool's argument words into a CliArguments and builds the text of --help.
 * ParseCliArguments hands the words and kOwnOptions to ParseCommandLine, replays the option ids it
 * gets back onto a struct that starts from its defaults, and then checks the operands. Folder
 * names are checked here for their count and for being empty, not for existing. Misuse comes back
 * as an empty result with `error` set. UsageText words the options by hand, so a change to the
 * table needs one there too.
 */
#include "app/cli/cli_arguments.h"

#include "engine/run_jobs.h"

namespace dupereap::cli {

namespace {

// The tool's own options; the shared ones follow them in the table.
enum Own : int {
  // These ids go into the rows of kOwnOptions, come back in line->options and pick the case in the
  // switch below, so a new option needs an id, a row and a case.
  kHelp = 1,
  kVersion,
  kNoReferenceSubfolders,
  kNoSweepSubfolders,
  kForce,
  kRemoveEmptyFolders,
  kJson,
  kQuiet,
  kVerbose,
};

// Long name, short letter (0 where there is none), id. A long name that shares its start with
// another makes that start ambiguous: --no fits two rows here and is refused.
const std::vector<ProgramOption> kOwnOptions = {
    {"help", 'h', kHelp},
    {"version", 0, kVersion},
    {"no-reference-subfolders", 0, kNoReferenceSubfolders},
    {"no-sweep-subfolders", 0, kNoSweepSubfolders},
    {"force", 0, kForce},
    {"remove-empty-folders", 0, kRemoveEmptyFolders},
    {"json", 0, kJson},
    {"quiet", 'q', kQuiet},
    {"verbose", 'v', kVerbose},
};

}  // namespace

std::optional<CliArguments> ParseCliArguments(
    const std::vector<std::string>& args, std::string& error) {
  const std::optional<CommandLine> line =
      ParseCommandLine(args, kOwnOptions, error);
  // ParseCommandLine was given `error` itself, so its message reaches the caller unchanged.
  if (!line) return std::nullopt;
  CliArguments parsed;
  // Assigns the SessionOptions base alone; the tool's own fields keep the defaults of CliArguments
  // until the loop below changes them.
  static_cast<SessionOptions&>(parsed) = line->session;
  // Order matters for --quiet and --verbose, as each clears the other: with -nvq, kVerbose sets
  // verbose, then kQuiet clears it and sets quiet, so quiet wins.
  for (const int option : line->options) {
    switch (option) {
      case kHelp:
        parsed.help = true;
        break;
      case kVersion:
        parsed.version = true;
        break;
      case kNoReferenceSubfolders:
        parsed.reference_subfolders = false;
        break;
      case kNoSweepSubfolders:
        parsed.sweep_subfolders = false;
        break;
      case kForce:
        parsed.force = true;
        break;
      case kRemoveEmptyFolders:
        parsed.remove_empty_folders = true;
        break;
      case kJson:
        parsed.json = true;
        break;
      case kQuiet:
        parsed.quiet = true;
        parsed.verbose = false;
        break;
      case kVerbose:
        parsed.verbose = true;
        parsed.quiet = false;
        break;
    }
  }
  // Has to come before the folder checks, or --help alone would be refused for want of folders.
  // The folders stay empty in this result even if some were given, so a caller must look at help
  // and version first.
  if (parsed.help || parsed.version) return parsed;
  // getopt_long moved every folder after the options (and after "--").
  const std::vector<std::string>& folders = line->operands;
  // Exactly two operands pass. "-n R" leaves one, too few; "-- -n R S" leaves three, since after
  // "--" the -n counts as a folder.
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
  // The position decides the role: files below the second folder are the ones erased, so swapping
  // these two would erase on the wrong side.
  parsed.reference = folders[0];
  parsed.sweep = folders[1];
  return parsed;
}

// Built at each call, not kept as a constant, because the --jobs paragraph holds numbers worked
// out at run time.
std::string UsageText() {
  // The default of --jobs as the run takes it: the rule and its constants
  // (engine/run_jobs.h), and what it gives on this machine.
  const std::string jobs_text =
      "  -j, --jobs=N               work out the comparisons on N threads\n"
      "                             ahead of the run (default: " +
      std::to_string(kMeasuredBestJobs) +
      ", or the\n"
      "                             hardware threads where fewer; 1, none,\n"
      "                             below " +
      std::to_string(kFewestThreadsForWorkers) + " threads; here " +
      std::to_string(DefaultJobs()) +
      "; fewer when\n"
      "                             file descriptors run short); the log is\n"
      "                             the same whatever N\n";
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
         "  --trash                    move each duplicate to the trash of "
         "its\n"
         "                             own file system instead of erasing it;\n"
         "                             one no trash can take is not erased\n"
         "  --json                     print the run's steps as JSON Lines\n"
         "                             (one object a line) instead of the "
         "log;\n"
         "                             the man page tells their fields\n" +
         jobs_text +
         "  -q, --quiet                leave out the summary of the run on\n"
         "                             standard error\n"
         "  -v, --verbose              after the summary, list every entry\n"
         "                             left out of the DOS view, with its\n"
         "                             cause, and every pair not compared\n"
         "                             for its time stamps\n"
         "  -h, --help                 show this help and exit\n"
         "  --version                  show the version and exit\n"
         "\n"
         "Short options combine (-nq, -j4 or -j 4); a long one may be cut to\n"
         "any start that names it alone; \"--\" ends the options.\n"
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
         "Exit status: 0 the run completed and every duplicate went, 1 an\n"
         "error broke the run off, 2 misuse or a folder that does not exist,\n"
         "3 the run completed but some duplicates could not be erased (the\n"
         "summary tells why), 128 + the signal's number when stopped (130\n"
         "Ctrl-C, 129 SIGHUP, 143 SIGTERM; 130 for every stop on Windows).\n";
}

}  // namespace dupereap::cli
