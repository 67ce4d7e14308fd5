// The command line of dupereap, the window program: the modes its runs work
// in (the same options, read from the same table, as dupereap-cli's), --help
// and --version. Qt's own options (-platform, -style, ...) pass on to the
// toolkit; the window takes no folders.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/session/session_options.h"

namespace dupereap {

// The shared options (--dry-run, --trash, --jobs) and the window's own.
struct WindowArguments : SessionOptions {
  bool help = false;
  bool version = false;
  // What the toolkit is given, the program's name first.
  std::vector<std::string> toolkit_arguments;
};

// Parses `args`, the program's name first. Qt's own options (a single dash
// and one of Qt's names: -platform, -style=fusion, ...) go to the toolkit,
// with the value of one that takes the next argument; every other argument
// is parsed as the tool parses its own (short options combine, a long one
// may be cut short, "--" ends the options), with the tool's misuse messages.
// On misuse returns nothing and sets `error` to what is wrong.
std::optional<WindowArguments> ParseWindowArguments(
    const std::vector<std::string>& args, std::string& error);

// The text of --help.
std::string WindowUsageText();

}  // namespace dupereap
