// The options both programs share, the careful modes of their runs and how
// many threads work ahead of them: --dry-run (-n), --trash and --jobs (-j N),
// in one getopt_long table that each program extends with options of its
// own. The same command line gets the same answer, and the same misuse
// message, from dupereap-cli and from the window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/run_events.h"

namespace dupereap {

struct SessionOptions {
  // --dry-run (-n): the runs only tell what they would do, changing nothing
  // on the disk.
  bool dry_run = false;
  // --trash: the runs move each duplicate to the trash of its file system
  // instead of erasing it; one no trash can take is not erased. With
  // --dry-run too, the preview shows what such a run would do (and is
  // refused where it would be).
  bool trash = false;
  // --jobs N (-j N): how many threads work ahead of the runs (1: none); 0
  // when not given.
  int jobs = 0;
};

// What the runs do with each duplicate: the preview wins over the trash (a
// dry run over a trashing run's services).
ErasureMode ModeOf(const SessionOptions& options);

// An option of one program besides the shared ones; none takes a value.
struct ProgramOption {
  const char* name;  // the long name, without "--"
  char short_name;   // 0 when it has none
  int code;          // what the parse gives for it: 1 and above
};

struct CommandLine {
  SessionOptions session;
  // The program's own options, by code, in the order given.
  std::vector<int> options;
  // The arguments that are no options, in their order (getopt_long takes
  // them from between the options, and after "--").
  std::vector<std::string> operands;
};

// Parses `args` (after the program's name) as getopt_long does: short
// options combine ("-nj4"), a long one may be cut to any start that names it
// alone, "--" ends the options. The shared options come after `own` in the
// table (an ambiguous start lists its candidates in that order). On misuse
// returns nothing and sets `error` ("unknown option: --bogus", "option -j
// needs a number", ...).
std::optional<CommandLine> ParseCommandLine(
    const std::vector<std::string>& args, const std::vector<ProgramOption>& own,
    std::string& error);

}  // namespace dupereap
