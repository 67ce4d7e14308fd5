// A run that went to its end but left duplicates it proved identical exits
// with 3, and its summary says why each was left: one hidden and one
// read-only without --force, one the system refused.
#ifndef _WIN32
#include <linux/fs.h>  // the immutable flag
#endif

#include "app/cli/cli_fixture.h"

namespace {

using namespace dupereap::cli::testing;

struct LeftCase {
  const char* name;
  // Makes the sweep file at `path` one the run cannot erase; false when this
  // machine cannot (a reason in `skip`).
  bool (*make)(const fs::path& path, std::string& skip);
  const char* cause_line;  // the summary's line of failures
};

bool MakeHidden(const fs::path& path, std::string&) {
#ifdef _WIN32
  return SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
#else
  // A dot name is hidden.
  fs::rename(path, path.parent_path() / ".A.TXT");
  return true;
#endif
}

bool MakeReadOnly(const fs::path& path, std::string&) {
  fs::permissions(
      path,
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
      fs::perm_options::remove);
  return true;
}

#ifndef _WIN32
// Sets or clears the file's immutable flag (ext2/3/4, XFS, btrfs...).
bool SetImmutable(const fs::path& path, bool on) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}
#endif

// A file the system refuses to let go: as a user, in a folder without write
// permission; as root (who may unlink there), immutable.
bool MakeRefused(const fs::path& path, std::string& skip) {
#ifdef _WIN32
  (void)path;
  skip = "a read-only folder does not keep its files on Windows";
  return false;
#else
  if (geteuid() == 0) {
    if (!SetImmutable(path, true)) {
      skip = "no immutable flag on this file system";
      return false;
    }
    return true;
  }
  fs::permissions(path.parent_path(),
                  fs::perms::owner_write | fs::perms::group_write |
                      fs::perms::others_write,
                  fs::perm_options::remove);
  return true;
#endif
}

const LeftCase kCases[] = {
    {"hidden", MakeHidden, "dupereap-cli: 1 erasure failed: 1 needs --force"},
    {"read-only", MakeReadOnly,
     "dupereap-cli: 1 erasure failed: 1 needs --force"},
    {"refused", MakeRefused,
     "dupereap-cli: 1 erasure failed: 1 refused by the system"},
};

// Runs the case's sweep tree; false when it cannot be made here.
bool RunCase(CliTest& test, const fs::path& root, const LeftCase& c, Outcome& o,
             std::string& skip) {
  (void)test;
  fs::create_directories(root / "ref");
  fs::create_directories(root / "sweep/in");
  const fs::path ref = root / "ref/A.TXT", sweep = root / "sweep/in/A.TXT";
  std::ofstream(ref, std::ios::binary) << "same";
  std::ofstream(sweep, std::ios::binary) << "same";
  if (!c.make(sweep, skip)) return false;
  o = RunCli({(root / "ref").string(), (root / "sweep").string()});
#ifndef _WIN32
  // Given back its flag, whatever the run did, so that the folder goes.
  if (fs::exists(sweep)) SetImmutable(sweep, false);
#endif
  std::error_code ignored;
  fs::permissions(root / "sweep/in", fs::perms::owner_all,
                  fs::perm_options::add, ignored);
  return true;
}

TEST_F(CliTest, DuplicatesLeftMakeExitStatusThree) {
  for (const LeftCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Outcome o;
    std::string skip;
    if (!RunCase(*this, root_ / c.name, c, o, skip)) {
      std::printf("skipped %s: %s\n", c.name, skip.c_str());
      continue;
    }
    EXPECT_EQ(o.status, 3) << o.err;
    EXPECT_EQ(o.lines.back(), "終了しました");
    const std::vector<std::string> err = Lines(o.err);
    ASSERT_GE(err.size(), 3u) << o.err;
    EXPECT_EQ(err[1],
              "dupereap-cli: erased 0 duplicates, 0 bytes freed; 1 erasure "
              "failed; 0 folders removed");
  }
  // The same trees with --force: the attributes are no cause any more.
  for (const LeftCase& c : kCases) {
    if (c.make == MakeRefused) continue;
    SCOPED_TRACE(std::string(c.name) + " forced");
    const fs::path root = root_ / (std::string("forced-") + c.name);
    fs::create_directories(root / "ref");
    fs::create_directories(root / "sweep");
    std::ofstream(root / "ref/A.TXT", std::ios::binary) << "same";
    std::ofstream(root / "sweep/A.TXT", std::ios::binary) << "same";
    std::string skip;
    ASSERT_TRUE(c.make(root / "sweep/A.TXT", skip));
    const Outcome o =
        RunCli({"--force", (root / "ref").string(), (root / "sweep").string()});
    EXPECT_EQ(o.status, 0) << o.err;
  }
}

// Needs the failures by cause from the engine (RunTotals).
TEST_F(CliTest, SummaryTellsWhyEachDuplicateWasLeft) {
  for (const LeftCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Outcome o;
    std::string skip;
    if (!RunCase(*this, root_ / c.name, c, o, skip)) {
      std::printf("skipped %s: %s\n", c.name, skip.c_str());
      continue;
    }
    const std::vector<std::string> err = Lines(o.err);
    ASSERT_GE(err.size(), 3u) << o.err;
    EXPECT_EQ(err[2], c.cause_line);
  }
}

}  // namespace
