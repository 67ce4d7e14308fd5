// The careful modes and --jobs on both programs' command lines: one table,
// so the window answers every one as the tool does, bundles and cut names
// included, with the same misuse message.
#include <gtest/gtest.h>

#include "app/cli/cli_arguments.h"
#include "app/session/host_session.h"
#include "app/window/window_arguments.h"

namespace dupereap {
namespace {

struct SharedCase {
  std::vector<std::string> args;  // after the program's name
  std::string error;              // empty: taken
  ErasureMode mode = ErasureMode::kErase;
  int jobs = 0;
  bool trash = false;  // takes --trash (refused by the window where the
                       // system has no trash)
};

const SharedCase kCases[] = {
    {{}, ""},
    {{"-n"}, "", ErasureMode::kPreview},
    {{"-nj4"}, "", ErasureMode::kPreview, 4},
    {{"-j4n"}, "invalid number of jobs: 4n (1 to 1024)"},
    {{"--dry"}, "", ErasureMode::kPreview},
    {{"--d", "--jobs=4"}, "", ErasureMode::kPreview, 4},
    {{"--jobs", "2"}, "", ErasureMode::kErase, 2},
    {{"--jo=3"}, "", ErasureMode::kErase, 3},
    {{"-j", "16", "-n"}, "", ErasureMode::kPreview, 16},
    {{"--tr"}, "", ErasureMode::kTrash, 0, true},
    {{"--trash", "-n"}, "", ErasureMode::kPreview, 0, true},
    {{"-j"}, "option -j needs a number"},
    {{"--jobs"}, "option --jobs needs a number"},
    {{"--jobs=0"}, "invalid number of jobs: 0 (1 to 1024)"},
    {{"-nx"}, "unknown option: -x"},
    {{"--dry-runs"}, "unknown option: --dry-runs"},
    {{"--frobnicate"}, "unknown option: --frobnicate"},
    {{"--dry-run=yes"}, "option --dry-run takes no value"},
    {{"--tr=1"}, "option --tr takes no value"},
};

TEST(SharedOptions, BothProgramsGiveTheSameAnswer) {
  for (const SharedCase& c : kCases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    // The tool, its two folders first (the options may follow them).
    std::vector<std::string> tool = {"ref", "sweep"};
    tool.insert(tool.end(), c.args.begin(), c.args.end());
    std::string tool_error;
    const std::optional<cli::CliArguments> tool_args =
        cli::ParseCliArguments(tool, tool_error);
    // The window, its name first.
    std::vector<std::string> window = {"dupereap"};
    window.insert(window.end(), c.args.begin(), c.args.end());
    std::string window_error;
    const std::optional<WindowArguments> window_args =
        ParseWindowArguments(window, window_error);

    ASSERT_EQ(tool_args.has_value(), c.error.empty()) << shown << tool_error;
    if (c.trash && !SystemHasTrash()) {
      EXPECT_FALSE(window_args) << shown;
      continue;
    }
    ASSERT_EQ(window_args.has_value(), c.error.empty())
        << shown << window_error;
    if (!c.error.empty()) {
      EXPECT_EQ(tool_error, c.error) << shown;
      EXPECT_EQ(window_error, c.error) << shown;
      continue;
    }
    EXPECT_EQ(ModeOf(*tool_args), c.mode) << shown;
    EXPECT_EQ(ModeOf(*window_args), c.mode) << shown;
    EXPECT_EQ(tool_args->jobs, c.jobs) << shown;
    EXPECT_EQ(window_args->jobs, c.jobs) << shown;
    EXPECT_EQ(window_args->toolkit_arguments,
              std::vector<std::string>{"dupereap"})
        << shown;
  }
}

}  // namespace
}  // namespace dupereap
