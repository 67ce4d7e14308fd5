// Time stamps ahead of the clock, as the tool meets them: on a local file
// system whose change time only the kernel sets, a duplicate whose
// modification time is ahead is erased; on FAT, whose stamps the writer
// sets, the pair is not compared, and the summary, --verbose and --json
// tell it. POSIX only (utimensat, loop images, FUSE).
#include <sys/vfs.h>

#include "app/cli/cli_fixture.h"

namespace dupereap::cli::testing {
namespace {

bool Succeeds(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Sets both times of `path` an hour ahead, as touch -d '+1 hour' does, and
// again until they stay: a FUSE daemon may take the close of a file written
// just before at its leisure and stamp it then.
void StampAhead(const fs::path& path) {
  for (int attempt = 0; attempt < 20; ++attempt) {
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

// The stderr lines that speak of pairs not compared.
std::vector<std::string> NotComparedLines(const std::string& err) {
  std::vector<std::string> lines;
  for (const std::string& line : Lines(err)) {
    if (line.find("not compared") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// The fault as a user met it: `touch -d '+1 hour' sweep/f` kept a duplicate
// for good. The test folder's own file system, when it is one whose change
// time is the kernel's (ext4, tmpfs, xfs, btrfs).
TEST_F(CliTest, DuplicateStampedAheadOnALocalDiskIsErased) {
  struct statfs fs_info {};
  ASSERT_EQ(statfs(root_.c_str(), &fs_info), 0);
  const int64_t type = static_cast<int64_t>(fs_info.f_type) & 0xFFFFFFFF;
  if (type != 0xEF53 && type != 0x01021994 && type != 0x58465342 &&
      type != 0x9123683E) {
    GTEST_SKIP() << "the test folder's file system (type 0x" << std::hex
                 << type << ") is not ext4, tmpfs, xfs or btrfs";
  }
  const fs::path ref = Dir("ref"), sweep = Dir("sweep");
  Write("ref/f", "same bytes");
  StampAhead(Write("sweep/f", "same bytes"));
  StampAhead(Write("ref/g", "other"));
  Write("sweep/g", "other");
  Outcome o = RunCli({"-v", ref.string(), sweep.string()});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_FALSE(fs::exists(sweep / "f")) << o.err;
  EXPECT_FALSE(fs::exists(sweep / "g")) << o.err;
  EXPECT_TRUE(NotComparedLines(o.err).empty()) << o.err;
}

// A FAT image through fusefat (as root), unmounted again however the test
// ends.
class FatMount {
 public:
  FatMount(const fs::path& image, const fs::path& at) : at_(at) {
    if (geteuid() != 0) {
      why_not_ = "not root: no loop images";
      return;
    }
    fs::create_directories(at);
    if (!Succeeds("truncate -s 16M '" + image.string() + "'") ||
        !Succeeds("mkfs.vfat '" + image.string() + "'")) {
      why_not_ = "cannot make a FAT image (mkfs.vfat)";
      return;
    }
    if (!Succeeds("fusefat -o rw+ '" + image.string() + "' '" + at.string() +
                  "'")) {
      why_not_ = "cannot mount a FAT image through fusefat";
      return;
    }
    mounted_ = true;
  }
  ~FatMount() {
    if (mounted_ && !Succeeds("umount '" + at_.string() + "'")) {
      Succeeds("umount -l '" + at_.string() + "'");
    }
  }
  const std::string& WhyNot() const { return why_not_; }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string why_not_;
};

TEST_F(CliTest, PairStampedAheadOnFatIsToldAsNotCompared) {
  FatMount mount(Host("fat.img"), Host("m"));
  if (!mount.WhyNot().empty()) GTEST_SKIP() << mount.WhyNot();
  const fs::path ref = Dir("m/ref"), sweep = Dir("m/sweep");
  const fs::path reference_file = Write("m/ref/f", "same bytes");
  const fs::path ahead = Write("m/sweep/f", "same bytes");
  StampAhead(ahead);
  const std::string summary_line =
      "dupereap-cli: 1 pair not compared: their time stamps did not settle "
      "(1 in the future)";
  const std::string named_line =
      "dupereap-cli: not compared (time stamps in the future): " +
      ahead.string() + ", against " + reference_file.string();

  // The summary counts it; --verbose names it.
  Outcome plain = RunCli({ref.string(), sweep.string()});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(NotComparedLines(plain.err),
            std::vector<std::string>{summary_line})
      << plain.err;
  Outcome verbose = RunCli({"-v", ref.string(), sweep.string()});
  EXPECT_EQ(NotComparedLines(verbose.err),
            (std::vector<std::string>{summary_line, named_line}))
      << verbose.err;
  // The log is that of a pair found different: no line of its own.
  EXPECT_EQ(verbose.out.find("sweep\\f"), std::string::npos) << verbose.out;

  // --json: an object of its own, counted in the summary object; the
  // summary on standard error names it as before.
  Outcome json = RunCli({"--json", "-v", ref.string(), sweep.string()});
  std::vector<std::string> told;
  for (const std::string& line : json.lines) {
    if (line.find("\"event\":\"not-compared\"") != std::string::npos ||
        line.find("\"event\":\"summary\"") != std::string::npos) {
      told.push_back(line);
    }
  }
  ASSERT_EQ(told.size(), 2u) << json.out;
  // A DOS path as a JSON string holds it.
  const auto json_dos = [this](const fs::path& host) {
    std::string s;
    for (char c : Dos(host)) {
      s += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return s;
  };
  EXPECT_EQ(told[0], "{\"event\":\"not-compared\",\"reference_path\":\"" +
                         json_dos(reference_file) +
                         "\",\"reference_host_path\":\"" +
                         reference_file.string() + "\",\"sweep_path\":\"" +
                         json_dos(ahead) + "\",\"sweep_host_path\":\"" +
                         ahead.string() + "\",\"cause\":\"stamps-in-future\"}");
  EXPECT_NE(told[1].find("\"not_compared\":1,\"not_compared_in_future\":1"),
            std::string::npos)
      << told[1];
  EXPECT_EQ(NotComparedLines(json.err),
            (std::vector<std::string>{summary_line, named_line}))
      << json.err;
  EXPECT_TRUE(fs::exists(ahead));
}

}  // namespace
}  // namespace dupereap::cli::testing
