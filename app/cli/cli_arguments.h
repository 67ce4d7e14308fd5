// The command line of dupereap-cli.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/session/session_options.h"

namespace dupereap::cli {

// The shared options (--dry-run, --trash, --jobs) and the tool's own.
struct CliArguments : SessionOptions {
  bool help = false;
  bool version = false;
  bool reference_subfolders = true;   // CheckBox2
  bool sweep_subfolders = true;       // CheckBox3
  bool force = false;                 // cbForce
  bool remove_empty_folders = false;  // cbRmDir
  // The run's steps as JSON Lines on standard output instead of the log
  // (app/cli/json_events.h).
  bool json = false;
  // The summary on standard error: left out (quiet), or followed by every
  // entry the DOS view left out (verbose). The later of the two wins.
  bool quiet = false;
  bool verbose = false;
  std::string reference;              // host folder, as given
  std::string sweep;                  // host folder, as given
};

// Parses the arguments after the program name. On misuse returns nothing and
// sets `error` to what is wrong.
std::optional<CliArguments> ParseCliArguments(
    const std::vector<std::string>& args, std::string& error);

// The text of --help.
std::string UsageText();

}  // namespace dupereap::cli
