// The tool's command line as a user types it: combined short options,
// abbreviations of long ones, "--", and each kind of misuse with its
// message and status (2), nothing touched.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/cli_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace dupereap::cli::testing;

// Each case runs on REFERENCE and SWEEP holding one duplicate; "{R}" and
// "{S}" stand for their paths.
struct ArgumentCase {
  std::vector<std::string> args;
  int status;
  // The first line of standard error ("" for none at all).
  std::string first_error_line;
  bool duplicate_stays;
};

const std::string kTry = "Try 'dupereap-cli --help' for more information.";

TEST_F(CliTest, ArgumentsAreParsedAsGetoptLongDoes) {
  const ArgumentCase cases[] = {
      // A dry run, quiet: nothing changes and nothing is told on stderr.
      {{"-nq", "{R}", "{S}"}, 0, "", true},
      {{"-qn", "-j4", "{R}", "{S}"}, 0, "", true},
      {{"-nqj", "4", "{R}", "{S}"}, 0, "", true},
      {{"--dry", "--qui", "--jo=3", "{R}", "{S}"}, 0, "", true},
      {{"--dry-run", "--quiet", "--jobs", "2", "{R}", "{S}"}, 0, "", true},
      // Options after the folders count as well.
      {{"{R}", "{S}", "-nq"}, 0, "", true},
      {{"-nq", "{R}", "--", "{S}"}, 0, "", true},
      // The later of --quiet and --verbose wins.
      {{"-nvq", "{R}", "{S}"}, 0, "", true},
      // A real run, quiet: the duplicate goes.
      {{"-q", "--rem", "{R}", "{S}"}, 0, "", false},
      // Misuse.
      {{"--no", "{R}", "{S}"},
       2,
       "dupereap-cli: ambiguous option: --no (could be "
       "--no-reference-subfolders, --no-sweep-subfolders)",
       true},
      {{"--dry-runs", "{R}", "{S}"},
       2,
       "dupereap-cli: unknown option: --dry-runs",
       true},
      {{"--bogus=1", "{R}", "{S}"},
       2,
       "dupereap-cli: unknown option: --bogus",
       true},
      {{"-nx", "{R}", "{S}"}, 2, "dupereap-cli: unknown option: -x", true},
      {{"-X", "{R}", "{S}"}, 2, "dupereap-cli: unknown option: -X", true},
      {{"--force=yes", "{R}", "{S}"},
       2,
       "dupereap-cli: option --force takes no value",
       true},
      {{"--fo=1", "{R}", "{S}"},
       2,
       "dupereap-cli: option --fo takes no value",
       true},
      {{"{R}", "{S}", "--jobs"},
       2,
       "dupereap-cli: option --jobs needs a number",
       true},
      {{"{R}", "{S}", "-nj"},
       2,
       "dupereap-cli: option -j needs a number",
       true},
      {{"-j0", "{R}", "{S}"},
       2,
       "dupereap-cli: invalid number of jobs: 0 (1 to 1024)",
       true},
      {{"-j", "1025", "{R}", "{S}"},
       2,
       "dupereap-cli: invalid number of jobs: 1025 (1 to 1024)",
       true},
      {{"--jobs=", "{R}", "{S}"},
       2,
       "dupereap-cli: invalid number of jobs:  (1 to 1024)",
       true},
      {{"--jobs=2x", "{R}", "{S}"},
       2,
       "dupereap-cli: invalid number of jobs: 2x (1 to 1024)",
       true},
      {{"-j-3", "{R}", "{S}"},
       2,
       "dupereap-cli: invalid number of jobs: -3 (1 to 1024)",
       true},
      // After "--" an option is a folder's name.
      {{"--", "-n", "{R}", "{S}"}, 2, "dupereap-cli: too many arguments", true},
      {{"-n", "{R}"},
       2,
       "dupereap-cli: REFERENCE and SWEEP folders are needed",
       true},
      {{"-n", "", "{S}"},
       2,
       "dupereap-cli: an empty folder name was given",
       true},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Write("ref/A.TXT", "same");
    const fs::path duplicate = Write("sweep/A.TXT", "same");
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
      args.push_back(arg == "{R}"   ? Dir("ref").string()
                     : arg == "{S}" ? Dir("sweep").string()
                                    : arg);
    }
    const Outcome o = RunCli(args);
    EXPECT_EQ(o.status, c.status) << o.err;
    const std::vector<std::string> err = Lines(o.err);
    if (c.first_error_line.empty()) {
      EXPECT_EQ(o.err, "");
    } else {
      ASSERT_EQ(err.size(), 2u) << o.err;
      EXPECT_EQ(err[0], c.first_error_line);
      EXPECT_EQ(err[1], kTry);
      EXPECT_EQ(o.out, "");
    }
    EXPECT_EQ(fs::exists(duplicate), c.duplicate_stays);
  }
}

#ifndef _WIN32
// A folder whose name begins with '-' is given after "--".
TEST_F(CliTest, DoubleDashLetsAFolderBeginWithADash) {
  Write("-ref/A.TXT", "same");
  const fs::path duplicate = Write("-sweep/A.TXT", "same");
  StdoutSetup setup;
  const std::string here = root_.string();
  setup.working_folder = here.c_str();
  const Outcome refused = RunCli({"-q", "-ref", "-sweep"}, {}, setup);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(Lines(refused.err).front(), "dupereap-cli: unknown option: -r");
  EXPECT_TRUE(fs::exists(duplicate));
  const Outcome o = RunCli({"-q", "--", "-ref", "-sweep"}, {}, setup);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(fs::exists(duplicate));
}
#endif

}  // namespace
