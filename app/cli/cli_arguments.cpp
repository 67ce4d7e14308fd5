#include "app/cli/cli_arguments.h"

#include <getopt.h>

#include <iterator>

#include "engine/run_jobs.h"

namespace dupereap::cli {

namespace {

// The codes of the options that have no short form: above every character.
enum LongOnly : int {
  kVersion = 256,
  kNoReferenceSubfolders,
  kNoSweepSubfolders,
  kForce,
  kRemoveEmptyFolders,
  kTrash,
  kJson,
};

// A leading ':' makes getopt tell a missing value apart (':' for '?').
constexpr char kShortOptions[] = ":hnqvj:";

constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"no-reference-subfolders", no_argument, nullptr, kNoReferenceSubfolders},
    {"no-sweep-subfolders", no_argument, nullptr, kNoSweepSubfolders},
    {"force", no_argument, nullptr, kForce},
    {"remove-empty-folders", no_argument, nullptr, kRemoveEmptyFolders},
    {"dry-run", no_argument, nullptr, 'n'},
    {"trash", no_argument, nullptr, kTrash},
    {"json", no_argument, nullptr, kJson},
    {"jobs", required_argument, nullptr, 'j'},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {nullptr, 0, nullptr, 0},
};

// "--name" of a long option as typed ("--dry=x" -> "--dry").
std::string TypedLongName(const std::string& arg) {
  return arg.substr(0, arg.find('='));
}

// What is wrong with the long option typed as `arg` that getopt did not
// take: several options begin with it, or none is named so.
std::string LongOptionError(const std::string& arg) {
  const std::string typed = TypedLongName(arg);
  const std::string name = typed.substr(2);
  std::string candidates;
  int matches = 0;
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    if (std::string(o->name).rfind(name, 0) != 0) continue;
    candidates += (matches++ == 0 ? "--" : ", --") + std::string(o->name);
  }
  if (matches > 1) {
    return "ambiguous option: " + typed + " (could be " + candidates + ")";
  }
  return "unknown option: " + typed;
}

}  // namespace

std::optional<CliArguments> ParseCliArguments(
    const std::vector<std::string>& args, std::string& error) {
  // getopt_long wants the program's own argv: a copy it may permute.
  std::vector<std::string> owned;
  owned.reserve(args.size() + 1);
  owned.push_back("dupereap-cli");
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(owned.size());

  CliArguments parsed;
  opterr = 0;  // the tool tells misuse in its own words
  optind = 0;  // a full restart of the scan, on glibc and MinGW alike
  for (;;) {
    const int last_index = optind == 0 ? 1 : optind;
    const int c =
        getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
    if (c == -1) break;
    // The argument getopt has just read (or is reading, inside "-nq"):
    // the one before optind once it has moved on.
    const std::string current =
        optind > last_index ? argv[optind - 1] : argv[last_index];
    const bool long_form = current.rfind("--", 0) == 0;
    switch (c) {
      case 'h':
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
      case 'n':
        parsed.dry_run = true;
        break;
      case kTrash:
        parsed.trash = true;
        break;
      case kJson:
        parsed.json = true;
        break;
      case 'q':
        parsed.quiet = true;
        parsed.verbose = false;
        break;
      case 'v':
        parsed.verbose = true;
        parsed.quiet = false;
        break;
      case 'j': {
        const std::optional<int> jobs = JobsOfText(optarg);
        if (!jobs) {
          error = std::string("invalid number of jobs: ") + optarg + " (1 to " +
                  std::to_string(kMostJobs) + ")";
          return std::nullopt;
        }
        parsed.jobs = *jobs;
        break;
      }
      case ':':
      default: {  // '?'
        // optopt names a long option that was found but given a value it
        // takes none of ("--force=1"): glibc says '?' for it, MinGW ':'.
        const bool value_refused = long_form && optopt != 0 && optopt != 'j' &&
                                   current.find('=') != std::string::npos;
        if (value_refused) {
          error = "option " + TypedLongName(current) + " takes no value";
        } else if (c == ':') {
          // Only --jobs takes a value.
          error = "option " +
                  (long_form ? TypedLongName(current) : std::string("-j")) +
                  " needs a number";
        } else if (long_form) {
          error = LongOptionError(current);
        } else {
          error = std::string("unknown option: -") + static_cast<char>(optopt);
        }
        return std::nullopt;
      }
    }
  }
  if (parsed.help || parsed.version) return parsed;
  // getopt_long moved every folder after the options (and after "--").
  const std::vector<std::string> folders(argv.begin() + optind,
                                         argv.begin() + argc);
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
