// A comparison reads a file only once its stamps have settled, so that a
// write the stamps cannot show (one in the tick of the file's last change)
// never leads to an erasure: with stamps that the fault-injecting services
// keep from settling or from changing, and on loop-mounted file systems
// whose stamps are whole seconds (ext4 with 128-byte inodes) or FAT's 2 s.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/content_digest.h"
#include "engine/files_identical.h"
#include "engine/testing/recording_events.h"
#include "engine/testing/sweep_harness.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace dupereap {
namespace {

using testing::FileOp;
using testing::RecordingEvents;
using testing::RunEvent;
using testing::SweepHarness;
namespace fs = std::filesystem;

const char kRef[] = "c:\\ref\\A";
const char kSweep[] = "c:\\sweep\\A";

void WriteAt(const std::string& path, std::streamoff offset,
             const std::string& bytes) {
  std::fstream out(testing::FsPath(path),
                   std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(out.is_open()) << path;
  out.seekp(offset);
  out << bytes;
  out.close();
  ASSERT_FALSE(out.fail()) << path;
}

#ifndef _WIN32
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(testing::FsPath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
#endif

// Stamps the file an hour back: its own stamps are settled, so that only
// what a test injects keeps them from it.
void Age(const std::string& path) {
  std::error_code ec;
  fs::last_write_time(testing::FsPath(path),
                      fs::file_time_type::clock::now() - std::chrono::hours(1),
                      ec);
  ASSERT_FALSE(ec) << ec.message();
}

struct InjectedCase {
  const char* name;
  // What the services inject, given the harness and the two host paths.
  std::function<void(SweepHarness&, const std::string& ref,
                     const std::string& sweep)>
      inject;
  bool erased;  // the sweep file is erased
};

TEST(SettledStampsTest, PairIsProvedOnlyWhenItsStampsSettle) {
  const std::string content(40000, 'x');
  const std::string changed(16, 'y');
  const InjectedCase cases[] = {
      {"sweep file settles after a wait",
       [](SweepHarness& h, auto&, auto&) {
         h.files.UnsettledFor(kSweep, std::chrono::milliseconds(80));
       },
       true},
      {"reference settles after a wait",
       [](SweepHarness& h, auto&, auto&) {
         h.files.UnsettledFor(kRef, std::chrono::milliseconds(80));
       },
       true},
      {"sweep file never settles",
       [](SweepHarness& h, auto&, auto&) { h.files.NeverSettled(kSweep); },
       false},
      // A write that keeps the stamps, after a comparison that read a file
      // whose stamps had not settled: only the rule stands between it and
      // the erasure.
      {"unsettled sweep file written in place after the comparison, its "
       "stamps kept",
       [&](SweepHarness& h, auto&, const std::string& sweep) {
         h.files.NeverSettled(kSweep);
         h.files.KeepStamps(kSweep);
         h.files.Before(FileOp::kErase, kSweep, 1,
                        [&, sweep] { WriteAt(sweep, 100, changed); });
       },
       false},
      {"unsettled reference written in place after the comparison, its "
       "stamps kept",
       [&](SweepHarness& h, const std::string& ref, auto&) {
         h.files.NeverSettled(kRef);
         h.files.KeepStamps(kRef);
         h.files.Before(FileOp::kErase, kSweep, 1,
                        [&, ref] { WriteAt(ref, 100, changed); });
       },
       false},
  };
  for (const InjectedCase& c : cases) {
    SCOPED_TRACE(c.name);
    SweepHarness h;
    const std::string ref = h.drives.WriteFile('c', "ref/A", content);
    const std::string sweep = h.drives.WriteFile('c', "sweep/A", content);
    Age(ref);
    Age(sweep);
    c.inject(h, ref, sweep);
    h.ShowFolders("c:\\ref", "c:\\sweep");
    h.button.Click();
    EXPECT_EQ(h.HostExists('c', "sweep/A"), !c.erased);
    EXPECT_GE(h.files.UnsettledAnswers(), 1);
    EXPECT_EQ(h.files.OpenFiles(), 0);
    if (!c.erased) {
      // Not read at all: its stamps never allowed it.
      EXPECT_EQ(h.files.Calls(FileOp::kErase, kSweep), 0);
    }
  }
}

// The pairs a run tells as not compared, in its order, with their causes.
std::vector<std::string> NotComparedOf(const RecordingEvents& events) {
  std::vector<std::string> told;
  for (const RunEvent& e : events.Events()) {
    if (e.kind != RunEvent::Kind::kPairNotCompared) continue;
    told.push_back(e.reference + " | " + e.path + " | " +
                   (e.not_compared == NotComparedCause::kStampsInFuture
                        ? "future"
                        : "unsettled"));
  }
  return told;
}

// A pair whose stamps do not settle, on a file system whose writer may set
// them (as the fault-injecting services show it), is not compared and not
// erased, and the run tells it: an event in the run's order, counted by
// cause; the same with the workers as without. The pair beside it, whose
// stamps settled, is erased.
TEST(SettledStampsTest, PairsWhoseStampsDoNotSettleAreToldAsNotCompared) {
  const std::string kA = "c:\\ref\\A | c:\\sweep\\B | ";
  const std::string kB = "c:\\ref\\B | c:\\sweep\\B | ";
  const struct {
    const char* name;
    std::function<void(SweepHarness&)> inject;
    std::vector<std::string> told;
  } cases[] = {
      // B's walk meets A's reference (of its size) first, then its own.
      {"sweep file stamped ahead",
       [](SweepHarness& h) { h.files.StampsAhead("c:\\sweep\\B"); },
       {kA + "future", kB + "future"}},
      // A's walk ends at its own reference; B's finds A's different.
      {"reference stamped ahead",
       [](SweepHarness& h) { h.files.StampsAhead("c:\\ref\\B"); },
       {kB + "future"}},
      {"sweep file never settles",
       [](SweepHarness& h) { h.files.NeverSettled("c:\\sweep\\B"); },
       {kA + "unsettled", kB + "unsettled"}},
  };
  for (const auto& c : cases) {
    for (const int jobs : {1, 8}) {
      SCOPED_TRACE(std::string(c.name) + ", jobs " + std::to_string(jobs));
      SweepHarness h;
      // A and B of one size, C of another.
      for (const char* name : {"A", "B", "C"}) {
        const std::string bytes =
            std::string(name) == "C" ? "another size" : std::string("same ") + name;
        Age(h.drives.WriteFile('c', std::string("ref/") + name, bytes));
        Age(h.drives.WriteFile('c', std::string("sweep/") + name, bytes));
      }
      c.inject(h);
      RecordingEvents events;
      h.run.SetEvents(&events);
      h.run.SetJobs(jobs);
      h.ShowFolders("c:\\ref", "c:\\sweep");
      h.button.Click();
      EXPECT_FALSE(h.HostExists('c', "sweep/A"));
      EXPECT_TRUE(h.HostExists('c', "sweep/B"));
      EXPECT_FALSE(h.HostExists('c', "sweep/C"));
      EXPECT_EQ(NotComparedOf(events), c.told);
      const RunTotals& totals = h.run.Totals();
      const int64_t told = static_cast<int64_t>(c.told.size());
      EXPECT_EQ(totals.pairs_not_compared, told);
      EXPECT_EQ(totals.not_compared_in_future,
                c.told[0].ends_with("future") ? told : 0);
      EXPECT_EQ(totals.erased, 2);
      EXPECT_EQ(totals.erase_failures, 0);
      // No log line of its own: the log is that of a pair found different.
      for (const std::string& line : h.Utf8Lines()) {
        EXPECT_EQ(line.find("sweep\\B"), std::string::npos) << line;
      }
      // Told where the pair was met: after A's erasure, before C's.
      const auto at = [&](RunEvent::Kind kind, const std::string& path) {
        const auto& all = events.Events();
        for (size_t i = 0; i < all.size(); ++i) {
          if (all[i].kind == kind && all[i].path == path) return i;
        }
        return all.size();
      };
      const size_t first_told =
          at(RunEvent::Kind::kPairNotCompared, "c:\\sweep\\B");
      EXPECT_LT(at(RunEvent::Kind::kFileErased, "c:\\sweep\\A"), first_told);
      EXPECT_LT(first_told, at(RunEvent::Kind::kFileErased, "c:\\sweep\\C"));
    }
  }
}

// The wait is for a moment, not per file: files stamped together settle
// together, so only the first comparison waits.
TEST(SettledStampsTest, FilesUnsettledTogetherCostOneWait) {
  SweepHarness h;
  constexpr int kPairs = 12;
  for (int i = 0; i < kPairs; ++i) {
    const std::string bytes(100 + i, static_cast<char>('a' + i));
    const std::string name = "F" + std::to_string(i);
    Age(h.drives.WriteFile('c', "ref/" + name, bytes));
    Age(h.drives.WriteFile('c', "sweep/" + name, bytes));
  }
  h.files.UnsettledFor("", std::chrono::milliseconds(150));
  h.ShowFolders("c:\\ref", "c:\\sweep");
  h.button.Click();
  int waited = 0;
  for (int i = 0; i < kPairs; ++i) {
    const std::string name = "F" + std::to_string(i);
    EXPECT_FALSE(h.HostExists('c', "sweep/" + name)) << name;
    if (h.files.Calls(FileOp::kUntilSettled, "c:\\sweep\\" + name) > 1) {
      ++waited;
    }
  }
  EXPECT_EQ(waited, 1);
  // The long wait yielded to the window now and then.
  EXPECT_GE(h.yielder.Count(), 1);
}

TEST(SettledStampsTest, DigestWaitsForTheStampsOrIsNotTaken) {
  SweepHarness h;
  Age(h.drives.WriteFile('c', "ref/A", "abc"));
  h.files.UnsettledFor(kRef, std::chrono::milliseconds(50));
  EXPECT_TRUE(DigestFile(h.files, h.yielder, kRef, DigestSpan::kWholeFile));
  h.files.NeverSettled(kRef);
  EXPECT_FALSE(DigestFile(h.files, h.yielder, kRef, DigestSpan::kWholeFile));
  EXPECT_EQ(h.files.Calls(FileOp::kBlockRead, kRef), 1);
  EXPECT_EQ(h.files.OpenFiles(), 0);
}

// The real services: a file written just now is not settled, one an hour
// old is, and the wait asked for is at most a granularity and a tick.
TEST(SettledStampsTest, RealServicesTellFreshStampsFromSettledOnes) {
  SweepHarness h;
  h.drives.WriteFile('c', "NEW", "new");
  const FileHandle file = h.files.OpenRead("c:\\NEW");
  const FileIdentity identity = h.files.IdentifyOpen(file);
  const int64_t left = h.files.NanosecondsUntilSettled(file, identity);
  EXPECT_GE(left, 0);
  EXPECT_LE(left, kLongestSettleWaitNs);
  // Once the time asked for has passed (and a tick of the coarse clock
  // more), the same stamps are settled.
  std::this_thread::sleep_for(std::chrono::nanoseconds(left) +
                              std::chrono::milliseconds(30));
  EXPECT_EQ(h.files.IdentifyOpen(file), identity);
  EXPECT_EQ(h.files.NanosecondsUntilSettled(file, identity), 0);
  h.files.Close(file);
}

#ifndef _WIN32

bool Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A file system image made and loop-mounted on a folder for the test's
// length (with no `mkfs`, a tmpfs), unmounted again however it ends.
class LoopMount {
 public:
  LoopMount(const std::string& image, const std::string& at,
            const std::string& mkfs, const std::string& fuse_driver)
      : at_(at) {
    if (!Run("test \"$(id -u)\" -eq 0")) {
      why_not_ = "not root: no loop mounts";
      return;
    }
    fs::create_directories(at);
    if (mkfs.empty()) {  // a tmpfs, no image
      if (!Run("mount -t tmpfs -o size=16M tmpfs '" + at + "'")) {
        why_not_ = "cannot mount a tmpfs here";
        return;
      }
      mounted_ = true;
      return;
    }
    if (!Run("truncate -s 64M '" + image + "'") ||
        !Run(mkfs + " '" + image + "'")) {
      why_not_ = "cannot make the image (" + mkfs + ")";
      return;
    }
    // The kernel's own driver, or else a FUSE one (fusefat for FAT, where
    // the kernel has no vfat).
    if (!Run("mount -o loop '" + image + "' '" + at + "'") &&
        !(fuse_driver.empty() ||
          Run(fuse_driver + " '" + image + "' '" + at + "'"))) {
      why_not_ = "cannot mount the image here (" + mkfs + ")";
      return;
    }
    mounted_ = true;
  }
  ~LoopMount() {
    if (mounted_ && !Run("umount '" + at_ + "'")) {
      Run("umount -l '" + at_ + "'");
    }
  }
  const std::string& WhyNot() const { return why_not_; }

 private:
  std::string at_;
  bool mounted_ = false;
  std::string why_not_;
};

// Waits for the start of a fresh tick of `seconds`, so that what follows
// has nearly a whole tick before the stamps move on.
void StartOfTick(int seconds) {
  using namespace std::chrono;
  const auto now = system_clock::now().time_since_epoch();
  const auto tick = duration_cast<nanoseconds>(std::chrono::seconds(seconds));
  const auto into = duration_cast<nanoseconds>(now) % tick;
  std::this_thread::sleep_for(tick - into + milliseconds(20));
}

struct DiskCase {
  const char* name;
  const char* mkfs;
  const char* fuse_driver;  // "" for none
  int tick_seconds;
  bool rewrite_reference;  // else the sweep file
};

// A file written just now, compared, then rewritten in place with as many
// bytes within the same tick: its stamps stay, and only the wait for them to
// settle before the comparison read it makes the rewrite show.
TEST(SettledStampsTest, RewriteInTheSameTickOnCoarseFileSystemsIsNotErased) {
  const DiskCase cases[] = {
      {"ext4 -I 128, sweep file rewritten", "mkfs.ext4 -q -F -I 128", "", 1, false},
      {"ext4 -I 128, reference rewritten", "mkfs.ext4 -q -F -I 128", "", 1, true},
      {"vfat, sweep file rewritten", "mkfs.vfat", "fusefat -o rw+", 2, false},
      {"vfat, reference rewritten", "mkfs.vfat", "fusefat -o rw+", 2, true},
  };
  for (const DiskCase& c : cases) {
    SCOPED_TRACE(c.name);
    SweepHarness h;
    LoopMount mount(h.drives.HostPath('d', "image"), h.drives.HostPath('c', "m"),
                    c.mkfs, c.fuse_driver);
    if (!mount.WhyNot().empty()) GTEST_SKIP() << mount.WhyNot();
    const std::string content(40000, 'x');
    StartOfTick(c.tick_seconds);
    const std::string ref = h.drives.WriteFile('c', "m/ref/A", content);
    const std::string sweep = h.drives.WriteFile('c', "m/sweep/A", content);
    const std::string rewritten = c.rewrite_reference ? ref : sweep;
    h.files.Before(FileOp::kErase, "c:\\m\\sweep\\A", 1,
                   [&] { WriteAt(rewritten, 100, std::string(16, 'y')); });
    h.ShowFolders("c:\\m\\ref", "c:\\m\\sweep");
    h.button.Click();
    ASSERT_TRUE(h.HostExists('c', "m/sweep/A"));
    std::string expected_sweep = content;
    if (!c.rewrite_reference) expected_sweep.replace(100, 16, 16, 'y');
    EXPECT_EQ(ReadHostFile(sweep), expected_sweep);
  }
}

// Stamps `path` (a host path) with a modification time an hour ahead, as
// a writer in a time zone ahead of this one would; the kernel stamps the
// change time with its own clock, now.
// A FUSE daemon may take the close of the file written just before at its
// leisure, and stamp the file then with its own clock: the stamp is set
// again until it stays.
void StampAhead(const std::string& path) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    // Both times, as touch sets them: fusefat takes no half.
    struct timespec times[2] = {};
    clock_gettime(CLOCK_REALTIME, &times[1]);
    times[1].tv_sec += 3600;
    times[0] = times[1];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    if (st.st_mtim.tv_sec > times[1].tv_sec - 60) return;
  }
  FAIL() << "the modification time of " << path << " does not stay ahead";
}

// Both files of a pair stamped an hour ahead: where the change time is the
// kernel's, it alone is judged and the duplicate is erased; on FAT (here
// through FUSE, where the kernel has no vfat), whose stamps the writer
// sets, the pair is not compared and told so.
TEST(SettledStampsTest, ModificationTimeAheadIsJudgedByTheFileSystemsKind) {
  const struct {
    const char* name;
    const char* mkfs;         // "" for a tmpfs
    const char* fuse_driver;  // "" for none
    bool erased;
  } cases[] = {
      {"tmpfs", "", "", true},
      {"ext4", "mkfs.ext4 -q -F", "", true},
      {"ext4 -I 128 (whole seconds)", "mkfs.ext4 -q -F -I 128", "", true},
      {"vfat", "mkfs.vfat", "fusefat -o rw+", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SweepHarness h;
    LoopMount mount(h.drives.HostPath('d', "image"), h.drives.HostPath('c', "m"),
                    c.mkfs, c.fuse_driver);
    if (!mount.WhyNot().empty()) GTEST_SKIP() << mount.WhyNot();
    const std::string content(5000, 'x');
    const std::string ref = h.drives.WriteFile('c', "m/ref/A", content);
    const std::string sweep = h.drives.WriteFile('c', "m/sweep/A", content);
    StampAhead(ref);
    StampAhead(sweep);
    RecordingEvents events;
    h.run.SetEvents(&events);
    h.ShowFolders("c:\\m\\ref", "c:\\m\\sweep");
    h.button.Click();
    EXPECT_EQ(h.HostExists('c', "m/sweep/A"), !c.erased);
    EXPECT_TRUE(h.HostExists('c', "m/ref/A"));
    const std::vector<std::string> told = NotComparedOf(events);
    if (c.erased) {
      EXPECT_TRUE(told.empty());
    } else {
      EXPECT_EQ(told, std::vector<std::string>{
                          "c:\\m\\ref\\A | c:\\m\\sweep\\A | future"})
          << ::testing::PrintToString(h.Utf8Lines());
      EXPECT_EQ(h.run.Totals().not_compared_in_future, 1);
      EXPECT_EQ(ReadHostFile(sweep), content);
    }
  }
}

#endif  // _WIN32

}  // namespace
}  // namespace dupereap
