// The tool's --trash: the duplicates go to the freedesktop.org trash of
// their file system, with the log an erasing run prints, and can be put
// back as they were.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/cli_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace dupereap::cli::testing;

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The value of `key=` in a .trashinfo file, or empty.
std::string InfoValue(const fs::path& info, const std::string& key) {
  std::ifstream in(info);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return {};
}

TEST_F(CliTest, TrashMovesTheDuplicatesToTheTrashWithTheErasingLog) {
  const fs::path ref = root_ / "ref", sweep = root_ / "sweep";
  const fs::path data = Dir("data");  // on the tree's own file system
  const std::map<std::string, std::string> tree = {
      {"ref/A.TXT", "same bytes"},     {"ref/D.TXT", "deep one"},
      {"sweep/A.TXT", "same bytes"},   {"sweep/B.TXT", "same bytez"},
      {"sweep/SUB/D.TXT", "deep one"},
  };
  for (const auto& [rel, bytes] : tree) Write(rel, bytes);
  StdoutSetup setup;
  const std::string data_home = data.string();
  setup.xdg_data_home = data_home.c_str();
  const Outcome trashed =
      RunCli({"--trash", ref.string(), sweep.string()}, {}, setup);
  EXPECT_EQ(trashed.status, 0) << trashed.err;
  EXPECT_FALSE(fs::exists(sweep / "A.TXT"));
  EXPECT_FALSE(fs::exists(sweep / "SUB/D.TXT"));
  EXPECT_TRUE(fs::exists(sweep / "B.TXT"));
  EXPECT_TRUE(fs::exists(ref / "A.TXT"));
  EXPECT_TRUE(fs::exists(ref / "D.TXT"));
  for (const auto& e : fs::recursive_directory_iterator(sweep)) {
    EXPECT_EQ(e.path().filename().string().rfind(".dupereap-", 0),
              std::string::npos)
        << e.path();
  }

  // Each duplicate is in the trash, recorded at its own path.
  const fs::path files = data / "Trash/files", info = data / "Trash/info";
  std::map<std::string, fs::path> in_trash;  // original path -> trashed file
  if (fs::exists(files)) {
    for (const auto& e : fs::directory_iterator(files)) {
      const fs::path record =
          info / (e.path().filename().string() + ".trashinfo");
      in_trash[InfoValue(record, "Path")] = e.path();
    }
  }
  const std::string a = (sweep / "A.TXT").string();
  const std::string d = (sweep / "SUB/D.TXT").string();
  ASSERT_EQ(in_trash.size(), 2u);
  ASSERT_EQ(in_trash.count(a), 1u);
  ASSERT_EQ(in_trash.count(d), 1u);
  // Taken back, each is the original, byte for byte.
  for (const auto& [original, file] : in_trash) {
    fs::rename(file, original);
    EXPECT_EQ(Bytes(original), tree.at(fs::relative(original, root_)));
  }

  // An erasing run on the same tree prints the same log.
  for (const auto& [rel, bytes] : tree) Write(rel, bytes);
  const Outcome erased = RunCli({ref.string(), sweep.string()});
  EXPECT_EQ(erased.status, 0) << erased.err;
  EXPECT_EQ(trashed.lines, erased.lines);
  EXPECT_FALSE(fs::exists(sweep / "A.TXT"));
  EXPECT_GE(trashed.lines.size(), 3u);
}

}  // namespace
