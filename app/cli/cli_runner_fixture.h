// Runs the built dupereap-cli for the tool's tests, as a user's shell
// would: its standard output into a pipe (or a file, or a pipe with no
// reader), its standard error apart, its exit status. What is the same on
// every system is here; the start of the tool is each system's own
// (cli_runner_posix_fixture.h, cli_runner_win32_fixture.h).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dupereap::cli::testing {

struct Outcome {
  int status = -1;  // exit status, or 128 + signal
  int signal = 0;    // the signal that ended the tool, or 0 (POSIX only)
  std::string out;
  std::vector<std::string> lines;  // `out` split at line ends
  std::string err;
};

// `text` split at line ends; a last line without its end is left out, as a
// reader of whole lines never sees it.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Where the tool's standard output goes, when not to a pipe read to its end.
struct StdoutSetup {
  // This file takes it instead of the pipe.
  const char* path = nullptr;
  // The pipe's read end is closed before the tool starts: no reader at all.
  bool reader_gone = false;
  // The pipe's capacity in bytes, when not the system's default.
  int pipe_capacity = 0;
  // The tool's limit of open files, when not the test's own (POSIX only).
  int max_open_files = 0;
  // The tool's XDG_DATA_HOME (where its home trash lies), when not the
  // test's own (POSIX only).
  const char* xdg_data_home = nullptr;
  // The tool runs as this user and group, with no other groups, when not
  // negative (POSIX only; the test must be root to give it).
  int user_id = -1;
  int group_id = -1;
  // The tool may not dump core (POSIX only): a test that ends it by
  // SIGQUIT leaves no file behind.
  bool no_core_dump = false;
  // Variables of the tool's environment set (or, without a value, unset)
  // after the others (the language's among them: LC_ALL=C, with
  // LC_MESSAGES, LANG and LANGUAGE unset, unless given here), and its
  // working folder when not the test's own (POSIX only).
  std::vector<std::pair<std::string, std::optional<std::string>>> environment =
      {};
  const char* working_folder = nullptr;
  // The tool starts a console process group of its own, so that a console
  // event reaches it alone (Windows only).
  bool own_console_group = false;
};

// The environment a started tool's language comes from, pinned to the C
// locale (the designed Japanese texts), so that the tests expect the same
// lines under any locale of their own.
inline constexpr const char* kLocaleVariables[] = {"LC_ALL", "LC_MESSAGES",
                                                   "LANG", "LANGUAGE"};

}  // namespace dupereap::cli::testing

#ifdef _WIN32
#include "app/cli/cli_runner_win32_fixture.h"
#else
#include "app/cli/cli_runner_posix_fixture.h"
#endif
