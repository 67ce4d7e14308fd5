// The tool's preview (--dry-run): the log the run would print, and nothing
// changed on disk.
#include "app/cli/cli_fixture.h"

namespace {

using namespace dupereap::cli::testing;

TEST_F(CliTest, DryRunPrintsTheRunsLogAndChangesNothing) {
  const fs::path ref = Dir("ref"), sweep = Dir("sweep");
  Write("ref/A.TXT", "same bytes");
  Write("ref/R.TXT", "read only");
  Write("ref/H.TXT", "hidden one");
  Write("sweep/A.TXT", "same bytes");
  Write("sweep/B.TXT", "same bytez");
  Write("sweep/DEEP/ER/A.TXT", "same bytes");  // its folders go with it
  Write("sweep/KEPT/A.TXT", "same bytes");
  Write("sweep/KEPT/C.TXT", "keeps its folder");
  const fs::path read_only = Write("sweep/R.TXT", "read only");
  fs::permissions(read_only, fs::perms::owner_write, fs::perm_options::remove);
#ifdef _WIN32
  // A name says nothing of hiding on Windows: the attribute does. (Wine
  // would show a name beginning with "." as hidden for good, whatever the
  // reset: cli_test.cpp, DotNamesAreOrdinaryNames.)
  const fs::path hidden = Write("sweep/H.TXT", "hidden one");
  ASSERT_TRUE(SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
  // Everything of the tree that a change would show in: the attributes and
  // the times (the change time moves with an attribute), the bytes.
  const auto disk = [&] {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      const std::string path = entry.path().string();
      HANDLE h = CreateFileW(entry.path().c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE |
                                 FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS |
                                 FILE_FLAG_OPEN_REPARSE_POINT,
                             nullptr);
      EXPECT_NE(h, INVALID_HANDLE_VALUE) << path;
      FILE_BASIC_INFO info{};
      EXPECT_TRUE(GetFileInformationByHandleEx(h, FileBasicInfo, &info,
                                               sizeof info))
          << path;
      CloseHandle(h);
      std::string bytes;
      if (entry.is_regular_file()) {
        std::ifstream in(entry.path(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
      }
      entries[path] = std::to_string(info.FileAttributes) + " " +
                      std::to_string(info.LastWriteTime.QuadPart) + " " +
                      std::to_string(info.ChangeTime.QuadPart) + " " + bytes;
    }
    return entries;
  };
#else
  const fs::path hidden = Write("sweep/.H.TXT", "hidden one");  // by its name
  // Everything of the tree that a change would show in.
  const auto disk = [&] {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      const std::string path = entry.path().string();
      struct stat st {};
      EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
      char attrib[64];
      const ssize_t n =
          lgetxattr(path.c_str(), "user.DOSATTRIB", attrib, sizeof attrib);
      std::string bytes;
      if (S_ISREG(st.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
      }
      entries[path] = std::to_string(st.st_mode) + " " +
                      std::to_string(st.st_mtim.tv_nsec) + " " +
                      std::to_string(st.st_ctim.tv_sec) + "." +
                      std::to_string(st.st_ctim.tv_nsec) + " " +
                      (n >= 0 ? std::string(attrib, n) : "-") + " " + bytes;
    }
    return entries;
  };
#endif
  const std::vector<std::string> run = {"--force", "--remove-empty-folders",
                                        ref.string(), sweep.string()};
  const auto before = disk();
  std::vector<Outcome> previews;
  for (const char* option : {"--dry-run", "-n"}) {
    SCOPED_TRACE(option);
    std::vector<std::string> args = run;
    args.insert(args.begin() + 1, option);
    previews.push_back(RunCli(args));
    EXPECT_EQ(previews.back().status, 0) << previews.back().err;
    EXPECT_EQ(disk(), before);
  }
  const Outcome real = RunCli(run);
  EXPECT_EQ(real.status, 0) << real.err;
  // The preview's log is the run's but for what it did not do: each
  // erasure and folder removal says it would be done and was not.
  const auto as_done = [](std::vector<std::string> lines) {
    const std::string would = "を削除します（プレビューのため削除していません）";
    for (std::string& line : lines) {
      const size_t at = line.size() >= would.size()
                            ? line.size() - would.size()
                            : std::string::npos;
      if (at != std::string::npos && line.compare(at, would.size(), would) == 0) {
        line = line.substr(0, at) + "を削除しました";
      }
    }
    return lines;
  };
  for (const Outcome& preview : previews) {
    EXPECT_NE(preview.lines, real.lines);
    EXPECT_EQ(as_done(preview.lines), real.lines);
  }
  // What the preview told of, the run did.
  EXPECT_FALSE(fs::exists(sweep / "A.TXT"));
  EXPECT_FALSE(fs::exists(sweep / "DEEP"));
  EXPECT_FALSE(fs::exists(sweep / "KEPT/A.TXT"));
  EXPECT_FALSE(fs::exists(read_only));
  EXPECT_FALSE(fs::exists(hidden));
  EXPECT_TRUE(fs::exists(sweep / "KEPT/C.TXT"));
  EXPECT_TRUE(fs::exists(sweep / "B.TXT"));
}

}  // namespace
