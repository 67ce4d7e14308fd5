// Files left by an interrupted erasure under its temporary name, met by the
// tool on either side: put back and then handled as any other file when
// their name is free, left alone and named in the summary when it is not,
// nothing changed by a dry run. POSIX alone: Windows' erasure makes no
// such names.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/cli/cli_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace dupereap::cli::testing;

// Temporary names as the erasure makes them.
constexpr char kLeftoverOfB[] = ".dupereap-erasing-0123456789abcdef-b.txt";
constexpr char kLeftoverOfA[] = ".dupereap-erasing-fedcba9876543210-a.txt";

// Host name -> content of each file below `folder` (relative paths).
std::map<std::string, std::string> Tree(const fs::path& folder) {
  std::map<std::string, std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    found[fs::relative(e.path(), folder).string()] = s.str();
  }
  return found;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Both sides one folder: the leftover goes back under its name and is then
// one of two duplicates, one of which stays, visibly; no copy is left
// hidden under a temporary name.
TEST_F(CliTest, LeftoverWithItsNameFreeIsPutBackThenAnOrdinaryFile) {
  const fs::path d = Dir("d");
  Write("d/a.txt", "same");
  Write(std::string("d/") + kLeftoverOfB, "same");
  Outcome o = RunCli({"--force", d.string(), d.string()});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(Has(o.err, "dupereap-cli: put back " + (d / "b.txt").string() +
                             " (left by an interrupted erasure)\n"))
      << o.err;
  const auto left = Tree(d);
  EXPECT_EQ(left.size(), 1u);
  EXPECT_TRUE(left.count("a.txt") || left.count("b.txt"));
  for (const auto& [name, bytes] : left) EXPECT_EQ(bytes, "same") << name;
  // It was compared and erased (or kept) as b.txt, never as the leftover.
  EXPECT_TRUE(Has(o.out, Dos(d / "b.txt"))) << o.out;
  EXPECT_FALSE(Has(o.out, "dupereap-erasing")) << o.out;
  EXPECT_TRUE(Has(o.err, "dupereap-cli: listed 2 reference files and 2 sweep "
                         "files\n"))
      << o.err;
  EXPECT_TRUE(Has(o.err, "dupereap-cli: 1 file left by an interrupted "
                         "erasure: 1 put back\n"))
      << o.err;
}

// Its name taken (or of an earlier version's form): the leftover is left
// where it is, never compared or erased, even with --force, which erases
// hidden files; it is named in the summary. A name that only looks like
// the form stays an ordinary file.
TEST_F(CliTest, LeftoverWithItsNameTakenIsLeftAndNamed) {
  const fs::path d = Dir("d");
  Write("d/b.txt", "same");
  Write("d/c.txt", "same");
  Write(std::string("d/") + kLeftoverOfB, "same");
  Write("d/.dupereap-0badcafe-e.txt", "same");  // e.txt is free
  Write("d/.dupereap-notes.txt", "notes");
  Outcome o = RunCli({"--force", "--verbose", d.string(), d.string()});
  EXPECT_EQ(o.status, 0) << o.err;
  const auto left = Tree(d);
  EXPECT_EQ(left.count(kLeftoverOfB), 1u);
  EXPECT_EQ(left.count(".dupereap-0badcafe-e.txt"), 1u);
  EXPECT_EQ(left.count(".dupereap-notes.txt"), 1u);
  EXPECT_EQ(left.count("e.txt"), 0u);
  EXPECT_EQ(left.count("b.txt") + left.count("c.txt"), 1u);
  EXPECT_FALSE(Has(o.out, "dupereap-erasing")) << o.out;
  EXPECT_FALSE(Has(o.out, "0badcafe")) << o.out;
  EXPECT_FALSE(Has(o.err, "put back /")) << o.err;
  EXPECT_TRUE(Has(o.err, "dupereap-cli: listed 3 reference files and 3 sweep "
                         "files\n"))
      << o.err;
  EXPECT_TRUE(Has(o.err, "dupereap-cli: 0 entries left out of the DOS view\n"))
      << o.err;
  EXPECT_TRUE(Has(o.err, "dupereap-cli: 2 files left by interrupted "
                         "erasures: 2 not put back\n"))
      << o.err;
  for (const char* name : {kLeftoverOfB, ".dupereap-0badcafe-e.txt"}) {
    EXPECT_TRUE(Has(o.err,
                    "dupereap-cli: not put back (left by an interrupted "
                    "erasure): " +
                        (d / name).string() + "\n"))
        << o.err;
  }
}

// Files are put back in SWEEP only: a leftover of a reference folder outside
// it stays as it is, named in the summary, and is no reference (its twin in
// SWEEP stays); inside SWEEP the reference folder is SWEEP's, and its
// leftover goes back and is the reference its twin is erased against.
TEST_F(CliTest, LeftoverInReferenceGoesBackOnlyInsideSweep) {
  const struct {
    const char* name;
    const char* reference;
    const char* sweep;
  } cases[] = {{"apart", "ref", "sweep"}, {"inside", "sweep/ref", "sweep"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path top = Dir(std::string("case-") + c.name);
    const fs::path ref = top / c.reference, sweep = top / c.sweep;
    fs::create_directories(ref);
    fs::create_directories(sweep);
    const std::string at = std::string("case-") + c.name + "/";
    Write(at + c.reference + "/" + kLeftoverOfA, "alpha");
    Write(at + c.reference + "/b.txt", "the user's own b");
    Write(at + c.reference + "/" + kLeftoverOfB, "beta");
    Write(at + c.sweep + "/a.txt", "alpha");
    Write(at + c.sweep + "/s.txt", "beta");
    const bool inside = std::string(c.name) == "inside";
    Outcome o = RunCli({ref.string(), sweep.string()});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Has(o.err, "dupereap-cli: put back " + (ref / "a.txt").string() +
                             " (left by an interrupted erasure)\n"),
              inside)
        << o.err;
    std::map<std::string, std::string> ref_left = {
        {"b.txt", "the user's own b"}, {kLeftoverOfB, "beta"}};
    ref_left[inside ? "a.txt" : kLeftoverOfA] = "alpha";
    EXPECT_EQ(Tree(ref), ref_left);
    EXPECT_EQ(fs::exists(sweep / "a.txt"), !inside);
    EXPECT_TRUE(fs::exists(sweep / "s.txt"));
    EXPECT_TRUE(Has(o.err, inside ? "dupereap-cli: 2 files left by interrupted "
                                    "erasures: 1 put back; 1 not put back\n"
                                  : "dupereap-cli: 2 files left by interrupted "
                                    "erasures: 2 not put back\n"))
        << o.err;
    // Named without --verbose: it may be the only copy of b.txt's bytes.
    EXPECT_TRUE(Has(o.err, "dupereap-cli: not put back (left by an "
                           "interrupted erasure): " +
                               (ref / kLeftoverOfB).string() + "\n"))
        << o.err;
    EXPECT_EQ(Has(o.err, "dupereap-cli: not put back (left by an interrupted "
                         "erasure): " +
                             (ref / kLeftoverOfA).string() + "\n"),
              !inside)
        << o.err;
  }
}

// A dry run changes nothing on disk: it names what it would put back, and
// the summary says so.
TEST_F(CliTest, DryRunPutsNothingBack) {
  const fs::path d = Dir("d");
  Write("d/a.txt", "same");
  Write(std::string("d/") + kLeftoverOfB, "same");
  Write("d/sub/c.txt", "mine");
  Write("d/sub/.dupereap-erasing-00000000000000ff-c.txt", "same");
  const auto before = Tree(d);
  Outcome o = RunCli({"--dry-run", "--force", "--verbose", d.string(),
                      d.string()});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Tree(d), before);
  const std::string line = "dupereap-cli: would put back " +
                           (d / "b.txt").string() +
                           " (left by an interrupted erasure)\n";
  EXPECT_TRUE(Has(o.err, line)) << o.err;
  EXPECT_EQ(o.err.find(line), o.err.rfind(line)) << "told once: " << o.err;
  EXPECT_FALSE(Has(o.out, "dupereap-erasing")) << o.out;
  EXPECT_TRUE(Has(o.err, "dupereap-cli: 2 files left by interrupted "
                         "erasures: 1 would be put back; 1 not put back\n"))
      << o.err;
}

// A dry run predicts the put-backs: what the real run puts back and then
// compares and erases, the dry run shows under the same names, so its log
// is the real run's (its lines of erasures marked), its counts the same.
TEST_F(CliTest, DryRunLogsWhatTheRunDoesWithItsPutBacks) {
  const fs::path d = Dir("d");  // SWEEP, REFERENCE d/ref inside it
  const std::string tag = ".dupereap-erasing-0123456789abcdef-";
  Write("d/ref/" + tag + "r.txt", "one");
  Write("d/s1.txt", "one");
  Write("d/" + tag + "s2.txt", "two");
  Write("d/ref/two.txt", "two");
  Write("d/sub/" + tag + "s3.txt", "three");
  Write("d/ref/three.txt", "three");
  Write("d/" + tag + "taken.txt", "taken");
  Write("d/taken.txt", "mine");
  Write("d/ref/a.txt", "a");
  Write("d/a.txt", "a");
  const auto before = Tree(d);
  const std::vector<std::string> args = {"--verbose", "--remove-empty-folders",
                                         (d / "ref").string(), d.string()};
  std::vector<std::string> dry_args = args;
  dry_args.insert(dry_args.begin(), "--dry-run");
  const Outcome dry = RunCli(dry_args);
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(Tree(d), before);
  const Outcome real = RunCli(args);
  EXPECT_EQ(real.status, 0) << real.err;

  std::vector<std::string> as_real = dry.lines;
  const std::string would = "を削除します（プレビューのため削除していません）";
  for (std::string& line : as_real) {
    if (line.size() > would.size() &&
        line.compare(line.size() - would.size(), would.size(), would) == 0) {
      line = line.substr(0, line.size() - would.size()) + "を削除しました";
    }
  }
  EXPECT_EQ(as_real, real.lines) << dry.out << "\n" << real.out;
  EXPECT_TRUE(Has(real.err, "dupereap-cli: erased 4 duplicates")) << real.err;
  EXPECT_TRUE(Has(dry.err, "dupereap-cli: dry run: would erase 4 duplicates"))
      << dry.err;
  for (const char* own : {"ref/r.txt", "s2.txt", "sub/s3.txt"}) {
    EXPECT_TRUE(Has(real.err, "dupereap-cli: put back " + (d / own).string() +
                                  " (left by an interrupted erasure)\n"))
        << real.err;
    EXPECT_TRUE(Has(dry.err, "dupereap-cli: would put back " +
                                 (d / own).string() +
                                 " (left by an interrupted erasure)\n"))
        << dry.err;
  }
  EXPECT_TRUE(Has(real.err, "dupereap-cli: 4 files left by interrupted "
                            "erasures: 3 put back; 1 not put back\n"))
      << real.err;
  EXPECT_TRUE(Has(dry.err, "dupereap-cli: 4 files left by interrupted "
                           "erasures: 3 would be put back; 1 not put back\n"))
      << dry.err;
}

// A leftover whose own name is itself of the form, the folder listed by
// both sides: counted once, as not put back, and left as it is.
TEST_F(CliTest, LeftoverOfALeftoversNameIsCountedOnce) {
  const fs::path d = Dir("d");
  const std::string nested = std::string(".dupereap-erasing-fedcba9876543210-") +
                             kLeftoverOfB;
  Write("d/" + nested, "same");
  Write("d/b.txt.copy", "same");
  for (const bool dry_run : {true, false}) {
    SCOPED_TRACE(dry_run ? "dry run" : "run");
    std::vector<std::string> args = {d.string(), d.string()};
    if (dry_run) args.insert(args.begin(), "--dry-run");
    const Outcome o = RunCli(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_FALSE(Has(o.err, "put back /")) << o.err;
    EXPECT_TRUE(Has(o.err, "dupereap-cli: 1 file left by an interrupted "
                           "erasure: 1 not put back\n"))
        << o.err;
    EXPECT_TRUE(Has(o.err, "dupereap-cli: not put back (left by an "
                           "interrupted erasure): " +
                               (d / nested).string() + "\n"))
        << o.err;
    EXPECT_EQ(Tree(d), (std::map<std::string, std::string>{
                           {nested, "same"}, {"b.txt.copy", "same"}}));
  }
}

// An output lost while the scans list ends the run at the next folder: the
// run changes nothing more on disk, not even to put a leftover back, though
// no erasure (and so no look at the log) comes before the scans' end.
TEST_F(CliTest, OutputLostWhileListingPutsNothingMoreBack) {
  // One folder on both sides: its leftovers are SWEEP's, to be put back.
  const fs::path ref = Dir("ref");
  // Entries left out (é has no Shift-JIS form), enough that their objects
  // fill the pipe many times over while ref/A is listed, before ref/A/Z.
  for (int i = 0; i < 600; ++i) {
    Write("ref/A/caf\xC3\xA9-" + std::to_string(i), "left out");
  }
  const fs::path leftover = Write(std::string("ref/A/Z/") + kLeftoverOfB, "b");
  StdoutSetup setup;
  // Two pages: the tool writes a page at a time, and a write of a page
  // waits until the whole page fits.
  setup.pipe_capacity = 8192;
  // The reader goes away once the objects have half filled the pipe.
  const auto leave_when_half_full = [](pid_t, int& out) {
    const int capacity = fcntl(out, F_GETPIPE_SZ);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int available = 0;
    while (ioctl(out, FIONREAD, &available) == 0 &&
           available < capacity / 2 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    EXPECT_GE(available, capacity / 2) << "the objects never reached the pipe";
    close(out);
    out = -1;
  };
  Outcome o = RunCli({"--json", ref.string(), ref.string()},
                     leave_when_half_full, setup);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_TRUE(Has(o.err, "dupereap-cli: standard output cannot be written "
                         "(Broken pipe): the run was stopped before its next "
                         "erasure\n"))
      << o.err;
  EXPECT_TRUE(fs::exists(leftover));
  EXPECT_FALSE(fs::exists(leftover.parent_path() / "b.txt"));
  EXPECT_FALSE(Has(o.err, "put back")) << o.err;
}

}  // namespace
