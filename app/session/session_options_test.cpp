// The shared table as getopt_long reads it: bundles, cut long names, values
// in every form, "--", and the misuse messages both programs give.
#include "app/session/session_options.h"

#include <gtest/gtest.h>

namespace dupereap {
namespace {

enum Own : int { kQuiet = 1, kJson, kJunk };
const std::vector<ProgramOption> kOwn = {
    {"quiet", 'q', kQuiet}, {"json", 0, kJson}, {"junk", 0, kJunk}};

struct Case {
  std::vector<std::string> args;
  std::string error;  // empty: parsed
  ErasureMode mode = ErasureMode::kErase;
  int jobs = 0;
  std::vector<int> own = {};
  std::vector<std::string> operands = {};
};

TEST(SessionOptions, ReadAsGetoptLongReads) {
  using M = ErasureMode;
  const Case cases[] = {
      {{}, "", M::kErase, 0},
      {{"-nj4"}, "", M::kPreview, 4},
      {{"-qn", "a"}, "", M::kPreview, 0, {kQuiet}, {"a"}},
      {{"--dry"}, "", M::kPreview, 0},
      {{"--tr", "-j", "2"}, "", M::kTrash, 2},
      {{"--trash", "--dry-run"}, "", M::kPreview, 0},
      {{"--jobs=8"}, "", M::kErase, 8},
      {{"--jo", "3", "x", "-q"}, "", M::kErase, 3, {kQuiet}, {"x"}},
      {{"--json", "--", "-n"}, "", M::kErase, 0, {kJson}, {"-n"}},
      {{"-j"}, "option -j needs a number"},
      {{"--jobs"}, "option --jobs needs a number"},
      {{"--jobs=0"}, "invalid number of jobs: 0 (1 to 1024)"},
      {{"-jx"}, "invalid number of jobs: x (1 to 1024)"},
      {{"-nx"}, "unknown option: -x"},
      {{"--dry-runs"}, "unknown option: --dry-runs"},
      {{"--trash=1"}, "option --trash takes no value"},
      {{"--ju=1"}, "option --ju takes no value"},
      // Among the program's own first, then the shared ones.
      {{"--j"}, "ambiguous option: --j (could be --json, --junk, --jobs)"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    std::string error;
    const std::optional<CommandLine> line =
        ParseCommandLine(c.args, kOwn, error);
    ASSERT_EQ(line.has_value(), c.error.empty()) << shown << error;
    if (!line) {
      EXPECT_EQ(error, c.error) << shown;
      continue;
    }
    EXPECT_EQ(ModeOf(line->session), c.mode) << shown;
    EXPECT_EQ(line->session.jobs, c.jobs) << shown;
    EXPECT_EQ(line->options, c.own) << shown;
    EXPECT_EQ(line->operands, c.operands) << shown;
  }
}

}  // namespace
}  // namespace dupereap
