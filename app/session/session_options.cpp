#include "app/session/session_options.h"

#include <getopt.h>

#include "engine/run_jobs.h"

namespace dupereap {

namespace {

// What getopt_long gives for --trash, which has no short form, and for the
// program's own options without one (the first, then one more each): above
// every character.
constexpr int kTrash = 256;
constexpr int kFirstOwnLongOnly = 257;

// "--name" of a long option as typed ("--dry=x" -> "--dry").
std::string TypedLongName(const std::string& arg) {
  return arg.substr(0, arg.find('='));
}

// What is wrong with the long option typed as `arg` that getopt did not
// take: several options begin with it, or none is named so.
std::string LongOptionError(const std::vector<option>& table,
                            const std::string& arg) {
  const std::string typed = TypedLongName(arg);
  const std::string name = typed.substr(2);
  std::string candidates;
  int matches = 0;
  for (const option& o : table) {
    if (o.name == nullptr) break;
    if (std::string(o.name).rfind(name, 0) != 0) continue;
    candidates += (matches++ == 0 ? "--" : ", --") + std::string(o.name);
  }
  if (matches > 1) {
    return "ambiguous option: " + typed + " (could be " + candidates + ")";
  }
  return "unknown option: " + typed;
}

}  // namespace

ErasureMode ModeOf(const SessionOptions& options) {
  if (options.dry_run) return ErasureMode::kPreview;
  return options.trash ? ErasureMode::kTrash : ErasureMode::kErase;
}

std::optional<CommandLine> ParseCommandLine(
    const std::vector<std::string>& args, const std::vector<ProgramOption>& own,
    std::string& error) {
  // The table: the program's options, then the shared ones. A short option
  // gives its character, a long-only one its code.
  std::vector<option> table;
  // A leading ':' makes getopt tell a missing value apart (':' for '?').
  std::string short_options = ":";
  const auto value_of = [](const ProgramOption& o, size_t index) {
    return o.short_name != 0 ? static_cast<int>(o.short_name)
                             : kFirstOwnLongOnly + static_cast<int>(index);
  };
  for (size_t i = 0; i < own.size(); ++i) {
    table.push_back({own[i].name, no_argument, nullptr, value_of(own[i], i)});
    if (own[i].short_name != 0) short_options += own[i].short_name;
  }
  table.push_back({"dry-run", no_argument, nullptr, 'n'});
  table.push_back({"trash", no_argument, nullptr, kTrash});
  table.push_back({"jobs", required_argument, nullptr, 'j'});
  table.push_back({nullptr, 0, nullptr, 0});
  short_options += "nj:";

  // getopt_long wants the program's own argv: a copy it may permute.
  std::vector<std::string> owned;
  owned.reserve(args.size() + 1);
  owned.push_back("dupereap");
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(owned.size());

  CommandLine parsed;
  opterr = 0;  // misuse is told in the programs' own words
  optind = 0;  // a full restart of the scan, on glibc and MinGW alike
  for (;;) {
    const int last_index = optind == 0 ? 1 : optind;
    const int c = getopt_long(argc, argv.data(), short_options.c_str(),
                              table.data(), nullptr);
    if (c == -1) break;
    // The argument getopt has just read (or is reading, inside "-nq"):
    // the one before optind once it has moved on.
    const std::string current =
        optind > last_index ? argv[optind - 1] : argv[last_index];
    const bool long_form = current.rfind("--", 0) == 0;
    if (c == 'n') {
      parsed.session.dry_run = true;
    } else if (c == kTrash) {
      parsed.session.trash = true;
    } else if (c == 'j') {
      const std::optional<int> jobs = JobsOfText(optarg);
      if (!jobs) {
        error = std::string("invalid number of jobs: ") + optarg + " (1 to " +
                std::to_string(kMostJobs) + ")";
        return std::nullopt;
      }
      parsed.session.jobs = *jobs;
    } else if (c == ':' || c == '?') {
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
        error = LongOptionError(table, current);
      } else {
        error = std::string("unknown option: -") + static_cast<char>(optopt);
      }
      return std::nullopt;
    } else {
      // One of the program's own, told by its code.
      for (size_t i = 0; i < own.size(); ++i) {
        if (value_of(own[i], i) == c) parsed.options.push_back(own[i].code);
      }
    }
  }
  parsed.operands.assign(argv.begin() + optind, argv.begin() + argc);
  return parsed;
}

}  // namespace dupereap
