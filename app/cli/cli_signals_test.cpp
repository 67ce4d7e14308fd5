// The stop signals sent to the tool at many moments of a run, one at a
// time and two in quick succession: each run ends with 128 + the signal's
// number, no erasure is left between its steps (no ".dupereap-" temporary
// name anywhere), every content is still somewhere and the reference is as
// it was. The signal goes out as the log shows a pair found, which is just
// before that pair's erasure: the moments around the erasures' steps are
// the ones hit most.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/cli_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace dupereap::cli::testing;

class CliSignalsTest : public CliTest {
 protected:
  // Enough pairs that the signal, sent at most at kLastSignalAt of them,
  // always finds the run still going: the small pipe keeps the tool no
  // more than some twenty pairs ahead of what the test has read.
  static constexpr int kPairs = 160;
  static constexpr int kLastSignalAt = 110;
  static constexpr int kUniques = 8;
  static constexpr int kPipeCapacity = 4096;

  static std::string Content(int i) {
    return "content of pair " + std::to_string(i) + std::string(i % 7, '.');
  }
  static std::string UniqueContent(int i) {
    return "only in the sweep " + std::to_string(i);
  }

  // The tree, or after a run (checked by CheckNothingLost) its duplicates
  // the run erased, written again: the next run starts from the same tree.
  void MakeTree() {
    if (ref_.empty()) {
      ref_ = Dir("ref");
      sweep_ = Dir("sweep");
      for (int i = 0; i < kPairs; ++i) {
        Write("ref/F" + std::to_string(i), Content(i));
      }
      for (int i = 0; i < kUniques; ++i) {
        Write("sweep/U" + std::to_string(i), UniqueContent(i));
      }
    }
    for (int i = 0; i < kPairs; ++i) {
      const std::string name = "sweep/F" + std::to_string(i);
      if (!fs::exists(Host(name))) Write(name, Content(i));
    }
  }

  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Runs the tool on the tree and sends `first` once the log has shown
  // `after_pairs` pairs found, then, when given, `second`; `delay_us` and
  // `gap_us` spin before each. The log the test read first and the rest
  // are put together in the outcome.
  Outcome RunSignalled(int jobs, int first, int second, int after_pairs,
                       int delay_us, int gap_us, bool reader_leaves = false) {
    StdoutSetup setup;
    setup.pipe_capacity = kPipeCapacity;
    setup.no_core_dump = true;
    std::string seen;
    Outcome o = RunCli(
        {"--jobs", std::to_string(jobs), ref_.string(), sweep_.string()},
        [&](pid_t pid, int& out) {
          const std::string start = "処理を開始します\n";
          const std::string pair = "は同じファイルです\n";
          char buffer[512];
          for (;;) {
            const size_t pairs = Count(seen, pair);
            if (seen.find(start) != std::string::npos &&
                pairs >= static_cast<size_t>(after_pairs)) {
              break;
            }
            const ssize_t n = read(out, buffer, sizeof buffer);
            if (n <= 0) break;
            seen.append(buffer, static_cast<size_t>(n));
          }
          Spin(delay_us);
          kill(pid, first);
          if (second != 0) {
            Spin(gap_us);
            kill(pid, second);
          }
          if (reader_leaves) {
            close(out);
            out = -1;
          }
        },
        setup);
    o.out = seen + o.out;
    o.lines = Lines(o.out);
    return o;
  }

  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + what.size())) {
      ++n;
    }
    return n;
  }

  // A busy wait: a sleep's least length is far longer than the moments
  // looked for.
  static void Spin(int us) {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::microseconds(us);
    while (std::chrono::steady_clock::now() < until) {
    }
  }

  // What must hold after any run, however it ended. Returns the sweep
  // files the run erased.
  std::set<std::string> CheckNothingLost() {
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      EXPECT_NE(e.path().filename().string().rfind(".dupereap-", 0), 0u)
          << "an erasure was left between its steps: " << e.path();
    }
    std::set<std::string> erased;
    for (int i = 0; i < kPairs; ++i) {
      const std::string name = "F" + std::to_string(i);
      EXPECT_EQ(Read(ref_ / name), Content(i)) << "reference " << name;
      if (fs::exists(sweep_ / name)) {
        EXPECT_EQ(Read(sweep_ / name), Content(i)) << "sweep " << name;
      } else {
        erased.insert(Dos(sweep_ / name));
      }
    }
    for (int i = 0; i < kUniques; ++i) {
      const std::string name = "U" + std::to_string(i);
      EXPECT_EQ(Read(sweep_ / name), UniqueContent(i)) << "sweep " << name;
    }
    return erased;
  }

  fs::path ref_, sweep_;
};

struct SignalName {
  int number;
  const char* name;
};
const SignalName kSignals[] = {
    {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

std::string NameOf(int signal) {
  for (const SignalName& s : kSignals) {
    if (s.number == signal) return s.name;
  }
  return std::to_string(signal);
}

TEST_F(CliSignalsTest, EachStopSignalStopsTheRunBeforeItsNextErasure) {
  constexpr int kRuns = 20;
  for (const SignalName& signal : kSignals) {
    for (int run = 0; run < kRuns; ++run) {
      SCOPED_TRACE(std::string(signal.name) + ", run " + std::to_string(run));
      MakeTree();
      const Outcome o =
          RunSignalled(run % 2 == 0 ? 1 : 4, signal.number, 0,
                       run * kLastSignalAt / (kRuns - 1), (run % 6) * 15, 0);
      // Taken as the stop request: the run's own end, its status.
      EXPECT_EQ(o.signal, 0) << "ended by " << NameOf(o.signal);
      EXPECT_EQ(o.status, 128 + signal.number) << o.err;
      const std::set<std::string> erased = CheckNothingLost();
      ASSERT_FALSE(o.lines.empty());
      EXPECT_NE(std::find(o.lines.begin(), o.lines.end(), "処理を中止します"),
                o.lines.end());
      EXPECT_EQ(o.lines.back(), "終了しました");
      EXPECT_NE(o.err.find("dupereap-cli: listed"), std::string::npos)
          << o.err;
      // The log tells exactly what was erased.
      std::set<std::string> told;
      const std::string suffix = "を削除しました";
      for (const std::string& line : o.lines) {
        if (line.ends_with(suffix)) {
          told.insert(line.substr(0, line.size() - suffix.size()));
        }
      }
      EXPECT_EQ(told, erased);
      EXPECT_LT(erased.size(), static_cast<size_t>(kPairs));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// A closed terminal sends SIGHUP, then refuses the tool's writes: the lost
// output is the stop's own end, not an error of the run.
TEST_F(CliSignalsTest, OutputLostAfterTheStopRequestKeepsItsStatus) {
  constexpr int kRuns = 12;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    MakeTree();
    const Outcome o = RunSignalled(run % 2 == 0 ? 1 : 4, SIGHUP, 0,
                                   run * kLastSignalAt / (kRuns - 1),
                                   (run * 7) % 40, 0, /*reader_leaves=*/true);
    EXPECT_EQ(o.signal, 0) << "ended by " << NameOf(o.signal);
    EXPECT_EQ(o.status, 128 + SIGHUP) << o.err;
    EXPECT_LT(CheckNothingLost().size(), static_cast<size_t>(kPairs));
    if (::testing::Test::HasFailure()) return;
  }
}

// The second signal lands at any moment, between an erasure's steps too:
// that erasure finishes or undoes itself before the program ends.
TEST_F(CliSignalsTest, SecondSignalEndsTheProgramOnlyBetweenErasures) {
  struct Case {
    int first, second;
  };
  const Case kCases[] = {{SIGINT, SIGINT},
                         {SIGTERM, SIGTERM},
                         {SIGHUP, SIGHUP},
                         {SIGTERM, SIGINT},
                         {SIGHUP, SIGTERM}};
  constexpr int kRuns = 20;
  for (const Case& c : kCases) {
    for (int run = 0; run < kRuns; ++run) {
      SCOPED_TRACE(NameOf(c.first) + " then " + NameOf(c.second) + ", run " +
                   std::to_string(run));
      MakeTree();
      const Outcome o =
          RunSignalled(run % 2 == 0 ? 4 : 1, c.first, c.second,
                       run * kLastSignalAt / (kRuns - 1), (run * 7) % 40,
                       (run * 3) % 25);
      // Ended by the second taken, or by the stop of the first when the run
      // got to its end before the second came. Two signals pending at once
      // are taken in the order of their numbers, not of their sending.
      if (o.signal != 0) {
        EXPECT_TRUE(o.signal == c.second || o.signal == c.first)
            << NameOf(o.signal);
      } else {
        EXPECT_EQ(o.status, 128 + c.first) << o.err;
      }
      CheckNothingLost();
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// SIGQUIT (Ctrl-\) asks for no stop: it ends the program at once, but
// never between an erasure's steps.
TEST_F(CliSignalsTest, QuitEndsTheProgramOnlyBetweenErasures) {
  constexpr int kRuns = 40;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    MakeTree();
    const Outcome o =
        RunSignalled(run % 2 == 0 ? 1 : 4, SIGQUIT, 0,
                     run * kLastSignalAt / (kRuns - 1), (run * 7) % 40, 0);
    EXPECT_EQ(o.signal, SIGQUIT) << o.status << ": " << o.err;
    CheckNothingLost();
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
