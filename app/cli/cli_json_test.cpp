// --json: every line of standard output one JSON object, read back by a
// reader of the tests' own (cli_json_reader_fixture.h); the entries left out and
// the end's totals as the disk shows them; names no JSON string can hold
// as they are; and, on random trees, one object per line of the log of
// the same run, in its order, with the host paths of the files.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/cli_fixture.h"
#include "app/cli/cli_json_reader_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace dupereap::cli::testing;

// Every line of `out`, each one object with an "event".
std::vector<JsonValue> Objects(const std::string& out) {
  std::vector<JsonValue> objects;
  for (const std::string& line : Lines(out)) {
    const std::optional<JsonValue> v = JsonReader::Read(line);
    EXPECT_TRUE(v && v->kind == JsonValue::kObject &&
                (*v)["event"].kind == JsonValue::kString)
        << line;
    if (v) objects.push_back(*v);
  }
  return objects;
}

// A host path as the object tells it: its string, or its bytes.
std::string HostPathOf(const JsonValue& object, const std::string& name) {
  const JsonValue& text = object[name];
  if (text.kind == JsonValue::kString) return text.text;
  std::string bytes;
  for (const JsonValue& b : object[name + "_bytes"].items) {
    bytes += static_cast<char>(b.number);
  }
  return bytes;
}

std::string Utf8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

TEST_F(CliTest, JsonTellsLeftOutEntriesAndTheEndTotals) {
  const fs::path ref = Dir("ref"), sweep = Dir("sweep");
  Write("ref/A.TXT", "same");
  const fs::path duplicate = Write("sweep/A.TXT", "same");
  Write("sweep/B.TXT", "other");
  const std::string separator = Utf8(fs::path("/").make_preferred());
  const std::string sweep_host = Utf8(sweep) + separator;
  std::map<std::string, std::string> left_out = {
      {sweep_host + "caf\xC3\xA9", "no-shift-jis-form"},
      {sweep_host + "\xF0\x9F\x98\x80", "no-shift-jis-form"},  // an emoji
  };
#ifndef _WIN32
  // Names a JSON string holds only escaped, and one that is no UTF-8.
  left_out[sweep_host + "quo\"te"] = "forbidden-name";
  left_out[sweep_host + "back\\slash"] = "forbidden-name";
  left_out[sweep_host + "new\nline"] = "forbidden-name";
  left_out[sweep_host + "ctl\x01\x7F"] = "forbidden-name";
  left_out[sweep_host + "caf\xE9"] = "no-shift-jis-form";
  fs::create_symlink("A.TXT", sweep / "link");
  left_out[sweep_host + "link"] = "not-file-or-folder";
#endif
  for (const auto& [path, cause] : left_out) {
    if (cause == "not-file-or-folder") continue;
    std::ofstream(fs::path(std::u8string(path.begin(), path.end())),
                  std::ios::binary)
        << "x";
  }

  const Outcome o = RunCli({"--json", ref.string(), sweep.string()});
  EXPECT_EQ(o.status, 0) << o.err;
  const std::vector<JsonValue> objects = Objects(o.out);
  ASSERT_FALSE(objects.empty()) << o.out;
  std::map<std::string, std::string> told;
  for (const JsonValue& v : objects) {
    if (v["event"].text != "left-out") continue;
    const std::string path = HostPathOf(v, "host_path");
    // A string wherever the name is UTF-8, bytes only where it is not.
    EXPECT_EQ(v.Has("host_path_bytes"), path == sweep_host + "caf\xE9") << path;
    EXPECT_TRUE(told.emplace(path, v["cause"].text).second) << path;
  }
  EXPECT_EQ(told, left_out);
  // The last object: the totals of the summary, and the exit status.
  const JsonValue& end = objects.back();
  EXPECT_EQ(end["event"].text, "summary");
  EXPECT_EQ(end["mode"].text, "erase");
  EXPECT_TRUE(end["scans_done"].flag);
  EXPECT_EQ(end["reference_files"].number, 1);
  EXPECT_EQ(end["sweep_files"].number, 2);
  EXPECT_EQ(end["erased"].number, 1);
  EXPECT_EQ(end["bytes"].number, 4);
  EXPECT_EQ(end["erase_failures"].number, 0);
  EXPECT_EQ(end["folders_removed"].number, 0);
  EXPECT_EQ(end["left_out"].number, static_cast<int64_t>(left_out.size()));
  EXPECT_EQ(end["put_back"].number, 0);
  EXPECT_EQ(end["exit_status"].number, o.status);
  EXPECT_FALSE(fs::exists(duplicate));
  // Standard error as without --json.
  EXPECT_EQ(Lines(o.err).front(),
            "dupereap-cli: listed 1 reference file and 2 sweep files");
}

// A folder the erasure left empty is told where it lay on the host, as the
// run found it before removing it: its host names, not its DOS ones turned
// back to UTF-8 (a WAVE DASH's DOS name comes back as FULLWIDTH TILDE).
// A dry run tells the same folders, still there.
TEST_F(CliTest, JsonTellsRemovedFoldersByTheirHostPaths) {
#ifdef _WIN32
  const std::string twin = "\xE6\xB3\xA2";  // 波 alone
#else
  const std::string twin = "\xE6\xB3\xA2\xE3\x80\x9C";  // 波〜 (U+301C)
#endif
  // 表 is 0x95 0x5C in Shift-JIS: a folder named so ends in a backslash's
  // byte.
  const std::string inner = "sweep/Sub/" + twin + "/\xE8\xA1\xA8";
  for (const bool dry_run : {false, true}) {
    SCOPED_TRACE(dry_run ? "dry run" : "erase");
    fs::remove_all(root_ / "ref");
    fs::remove_all(root_ / "sweep");
    Write("ref/A.TXT", "same");
    Write("sweep/Kept.txt", "kept");
    const fs::path duplicate = Write(inner + "/A.TXT", "same");
    std::vector<std::string> args = {"--json", "--remove-empty-folders"};
    if (dry_run) args.push_back("--dry-run");
    args.push_back(Dir("ref").string());
    args.push_back(Dir("sweep").string());
    const Outcome o = RunCli(args);
    EXPECT_EQ(o.status, 0) << o.err;
    std::vector<std::string> paths, hosts;
    for (const JsonValue& v : Objects(o.out)) {
      if (v["event"].text != "folder-removed") continue;
      paths.push_back(v["path"].text);
      hosts.push_back(HostPathOf(v, "host_path"));
    }
    const fs::path folder = fs::path(duplicate).make_preferred().parent_path();
    EXPECT_EQ(hosts,
              (std::vector<std::string>{Utf8(folder),
                                        Utf8(folder.parent_path()),
                                        Utf8(folder.parent_path().parent_path())}));
    ASSERT_EQ(paths.size(), 3u);
#ifndef _WIN32
    // The DOS path tells the folder by its DOS name.
    EXPECT_NE(paths[1].find("\xE6\xB3\xA2\xEF\xBD\x9E"), std::string::npos)
        << paths[1];
#endif
    EXPECT_EQ(fs::exists(folder.parent_path().parent_path()), dry_run);
  }
}

// Needs the run's steps from the engine (RunEvents): the first object, at
// the run's start, already finds the output gone, so nothing is erased, as
// with the log.
TEST_F(CliTest, JsonOutputLostStopsTheRunBeforeAnyErasure) {
  std::vector<fs::path> duplicates;
  for (int i = 0; i < 20; ++i) {
    Write("ref/F" + std::to_string(i), "same " + std::to_string(i));
    duplicates.push_back(
        Write("sweep/F" + std::to_string(i), "same " + std::to_string(i)));
  }
  StdoutSetup setup;
  setup.reader_gone = true;
  const Outcome o =
      RunCli({"--json", Dir("ref").string(), Dir("sweep").string()}, {}, setup);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("standard output cannot be written"), std::string::npos)
      << o.err;
  for (const fs::path& p : duplicates) EXPECT_TRUE(fs::exists(p)) << p;
}

// The log line each object of the run's steps stands for.
std::string LogLineOf(const JsonValue& v) {
  const std::string& e = v["event"].text;
  if (e == "started") return "処理を開始します";
  if (e == "scanned") {
    return (v["side"].text == "reference" ? "比較元" : "削除対象") +
           std::to_string(v["files"].number) + "件検索しました";
  }
  if (e == "identical") {
    return v["reference_path"].text + "と" + v["sweep_path"].text +
           "は同じファイルです";
  }
  if (e == "attribute-reset-failed") {
    return v["path"].text + "のファイル属性指定でエラーが発生しました";
  }
  if (e == "erased" || e == "folder-removed") {
    return v["path"].text + "を削除しました";
  }
  if (e == "erase-failed") return v["path"].text + "を削除できませんでした";
  if (e == "stop-requested") return "処理を中止します";
  if (e == "ended") return "終了しました";
  return "?" + e;
}

// A tree of a few contents in a few folders on both sides, some of the
// sweep side's files read-only, made the same again for each seed.
void MakeTree(const fs::path& base, unsigned seed,
              std::vector<fs::path>& read_only) {
  std::mt19937 rng(seed);
  const char* const kFolders[] = {"", "D1/", "D1/sub/", "D2/", "メモ/"};
  const char* const kNames[] = {"A.TXT", "b.dat", "Note", "メモ.txt", "x"};
  const char* const kContents[] = {"alpha", "beta", "alpha", "", "gamma"};
  const auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int i = 0; i < 14; ++i) {
    const std::string side = pick(3) == 0 ? "ref/" : "sweep/";
    const std::string relative = side + kFolders[pick(std::size(kFolders))] +
                                 kNames[pick(std::size(kNames))];
    const fs::path p =
        base / fs::path(std::u8string(relative.begin(), relative.end()));
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << kContents[pick(std::size(kContents))];
    if (side == "sweep/" && pick(5) == 0) read_only.push_back(p);
  }
  for (const fs::path& p : read_only) {
    fs::permissions(p,
                    fs::perms::owner_write | fs::perms::group_write |
                        fs::perms::others_write,
                    fs::perm_options::remove);
  }
  fs::create_directories(base / "ref");
  fs::create_directories(base / "sweep");
}

// Needs the run's steps from the engine (RunEvents): one object per log
// line but the two that tell a scan begins.
TEST_F(CliTest, JsonTellsEachStepOfTheLogOnRandomTrees) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<std::string> options;
    if (seed % 2 == 0) options.push_back("--force");
    if (seed % 3 == 0) options.push_back("--remove-empty-folders");
    const fs::path base = root_ / "t";
    const auto run = [&](bool json, std::vector<fs::path>& read_only) {
      std::error_code ignored;
      for (const auto& e : fs::recursive_directory_iterator(base, ignored)) {
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add,
                        ignored);
      }
      fs::remove_all(base);
      MakeTree(base, seed, read_only);
      std::vector<std::string> args = options;
      if (json) args.push_back("--json");
      args.push_back((base / "ref").string());
      args.push_back((base / "sweep").string());
      return RunCli(args);
    };
    std::vector<fs::path> read_only;
    const Outcome plain = run(false, read_only);
    read_only.clear();
    const Outcome json = run(true, read_only);
    EXPECT_EQ(json.status, plain.status) << json.err;
    std::vector<std::string> expected;
    for (const std::string& line : plain.lines) {
      if (line == "比較元ファイル検索中" || line == "削除対象ファイル検索中") {
        continue;
      }
      expected.push_back(line);
    }
    std::vector<std::string> told;
    int64_t erased = 0, failed = 0, folders = 0;
    for (const JsonValue& v : Objects(json.out)) {
      const std::string& e = v["event"].text;
      if (e == "left-out" || e == "put-back" || e == "summary") continue;
      told.push_back(LogLineOf(v));
      if (e == "identical") {
        // Both host paths name files that were there; the reference stays.
        const std::string ref_host = HostPathOf(v, "reference_host_path");
        EXPECT_TRUE(fs::exists(
            fs::path(std::u8string(ref_host.begin(), ref_host.end()))))
            << ref_host;
        EXPECT_FALSE(HostPathOf(v, "sweep_host_path").empty());
        EXPECT_GE(v["size"].number, 0);
      }
      if (e == "erased" || e == "folder-removed") {
        const std::string host = HostPathOf(v, "host_path");
        EXPECT_FALSE(host.empty()) << v["path"].text;
        EXPECT_FALSE(fs::exists(fs::symlink_status(
            fs::path(std::u8string(host.begin(), host.end())))))
            << host;
        (e == "erased" ? erased : folders) += 1;
      }
      if (e == "erase-failed") {
        ++failed;
        const std::string cause = v["cause"].text;
        EXPECT_TRUE(cause == "needs-force" || cause == "refused" ||
                    cause == "changed")
            << cause;
        const std::string host = HostPathOf(v, "host_path");
        EXPECT_TRUE(
            fs::exists(fs::path(std::u8string(host.begin(), host.end()))))
            << host;
      }
    }
    EXPECT_EQ(told, expected);
    const std::vector<JsonValue> objects = Objects(json.out);
    ASSERT_FALSE(objects.empty());
    const JsonValue& end = objects.back();
    EXPECT_EQ(end["erased"].number, erased);
    EXPECT_EQ(end["erase_failures"].number, failed);
    EXPECT_EQ(end["folders_removed"].number, folders);
    EXPECT_EQ(end["needs_force"].number + end["refused"].number +
                  end["changed"].number,
              failed);
  }
  std::error_code ignored;
  for (const auto& e : fs::recursive_directory_iterator(root_, ignored)) {
    fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add,
                    ignored);
  }
}

}  // namespace
