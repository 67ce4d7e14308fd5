// The command line of dupereap, the window program: the modes its runs work
// in (the same options, with the same meaning, as dupereap-cli's), --help and
// --version. Qt's own options (-platform, -style, ...) pass on to the
// toolkit; the window takes no folders.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/run_events.h"

namespace dupereap {

struct WindowArguments {
  bool help = false;
  bool version = false;
  // --dry-run (-n): the runs only tell what they would do, changing
  // nothing on the disk.
  bool dry_run = false;
  // --trash: the runs move each duplicate to the trash instead of erasing
  // it, and a run whose sweep folder no trash can take does not start. With
  // --dry-run too, the preview shows what such a run would do (and is
  // refused where it would be), as the tool's.
  bool trash = false;
  // --jobs N (-j N): how many threads work ahead of the runs; 0 when not
  // given.
  int jobs = 0;
  // What the toolkit is given, the program's name first.
  std::vector<std::string> toolkit_arguments;
};

// What the runs do with each duplicate.
ErasureMode ModeOf(const WindowArguments& args);

// Parses `args`, the program's name first. On misuse returns nothing and
// sets `error` to what is wrong.
std::optional<WindowArguments> ParseWindowArguments(
    const std::vector<std::string>& args, std::string& error);

// The text of --help.
std::string WindowUsageText();

}  // namespace dupereap
