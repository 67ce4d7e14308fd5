// The summary's line of pairs not compared and, with --verbose, one line a
// pair: told only when there were some, by cause.
#include "app/cli/run_summary.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace dupereap::cli {
namespace {

NotComparedPair Pair(const std::string& reference_host,
                     const std::string& sweep_host, NotComparedCause cause) {
  NotComparedPair pair;
  pair.reference_path = "c:\\ref\\A";
  pair.sweep_path = "c:\\sweep\\A";
  pair.reference_host_path = reference_host;
  pair.sweep_host_path = sweep_host;
  pair.cause = cause;
  return pair;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0, end;
       (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// The lines that speak of pairs not compared.
std::vector<std::string> NotComparedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (const std::string& line : LinesOf(text)) {
    if (line.find("not compared") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

TEST(RunSummaryTest, PairsNotComparedAreCountedAndNamedWithVerbose) {
  const std::vector<NotComparedPair> pairs = {
      Pair("/r/a", "/s/a", NotComparedCause::kStampsInFuture),
      Pair("/r/b", "/s/b\x01", NotComparedCause::kStampsUnsettled)};
  const struct {
    const char* name;
    int64_t pairs;
    int64_t in_future;
    bool verbose;
    std::vector<std::string> lines;
  } cases[] = {
      {"none", 0, 0, true, {}},
      {"one, in the future", 1, 1, false,
       {"dupereap-cli: 1 pair not compared: their time stamps did not "
        "settle (1 in the future)"}},
      {"some, none in the future", 3, 0, false,
       {"dupereap-cli: 3 pairs not compared: their time stamps did not "
        "settle"}},
      {"two, named", 2, 1, true,
       {"dupereap-cli: 2 pairs not compared: their time stamps did not "
        "settle (1 in the future)",
        "dupereap-cli: not compared (time stamps in the future): /s/a, "
        "against /r/a",
        "dupereap-cli: not compared (time stamps not settled): /s/b\\x01, "
        "against /r/b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunTotals totals;
    totals.scans_done = true;
    totals.pairs_not_compared = c.pairs;
    totals.not_compared_in_future = c.in_future;
    const std::string text =
        RunSummaryText(1, 1, totals, LeftOutTally(), c.verbose,
                       ErasureMode::kErase, PutBackTally(), {},
                       c.pairs == 2 ? pairs : std::vector<NotComparedPair>());
    EXPECT_EQ(NotComparedLines(text), c.lines) << text;
    // The other lines stay as they were: the count, then the entries left
    // out, right after the line of erasures.
    const std::vector<std::string> lines = LinesOf(text);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "dupereap-cli: 0 entries left out of the DOS view");
  }
}

// A file with no host path known is named by its DOS path.
TEST(RunSummaryTest, PairWithoutHostPathsIsNamedByItsDosPaths) {
  NotComparedPair pair;
  pair.reference_path = "c:\\ref\\A";
  pair.sweep_path = "c:\\sweep\\A";
  RunTotals totals;
  totals.pairs_not_compared = 1;
  const std::string text =
      RunSummaryText(1, 1, totals, LeftOutTally(), true, ErasureMode::kErase,
                     PutBackTally(), {}, {pair});
  EXPECT_NE(text.find("dupereap-cli: not compared (time stamps not settled): "
                      "c:\\sweep\\A, against c:\\ref\\A\n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace dupereap::cli
