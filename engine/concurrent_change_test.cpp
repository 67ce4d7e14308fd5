// Another program changes a file of a pair while the run handles it: after
// the open, between two blocks of the comparison, or between the comparison
// and the erase. Whatever the change, the run erases nothing that was not
// compared as it now is, and goes on with the next file.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/content_digest.h"
#include "engine/sweep_run.h"
#include "engine/testing/sweep_harness.h"
#include "text/cp932.h"

namespace dupereap {
namespace {

using testing::FileOp;
using testing::SweepHarness;
using Lines = std::vector<std::string>;

constexpr size_t kBlock = 32768;
const char kRef[] = "c:\\ref\\A";
const char kSweep[] = "c:\\sweep\\A";

std::string Same(const std::string& ref, const std::string& sweep) {
  return ref + "と" + sweep + "は同じファイルです";
}
std::string Erased(const std::string& path) { return path + "を削除しました"; }
std::string NotErased(const std::string& path) {
  return path + "を削除できませんでした";
}
const Lines kOpening = {"処理を開始します", "比較元ファイル検索中",
                        "比較元2件検索しました", "削除対象ファイル検索中",
                        "削除対象2件検索しました"};

namespace fs = std::filesystem;

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(testing::FsPath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Append(const std::string& path, const std::string& bytes) {
  std::ofstream(testing::FsPath(path), std::ios::binary | std::ios::app)
      << bytes;
}

void WriteAt(const std::string& path, std::streamoff offset, char byte) {
  std::fstream out(testing::FsPath(path),
                   std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(out.is_open()) << path;
  out.seekp(offset);
  out.put(byte);
  out.close();
  ASSERT_FALSE(out.fail()) << path;
}

// Saves a new version as editors do: a new file renamed over the old one.
void SaveNewVersion(const std::string& path, const std::string& bytes) {
  const fs::path temp = testing::FsPath(path + ".new");
  std::ofstream(temp, std::ios::binary) << bytes;
  std::error_code ec;
  fs::rename(temp, testing::FsPath(path), ec);
  ASSERT_FALSE(ec) << ec.message();
}

// Stamps the file an hour back, so that a change made during the run
// shows in its modification time whatever the clock's tick.
void Age(const std::string& path) {
  const fs::path at = testing::FsPath(path);
  std::error_code ec;
  fs::last_write_time(
      at, fs::file_time_type::clock::now() - std::chrono::hours(1), ec);
  ASSERT_FALSE(ec) << ec.message();
}

struct Case {
  const char* name;
  FileOp op;         // the moment: just before this call...
  const char* path;  // ...on this path...
  int nth;           // ...the nth time (after it, for an open)
  bool after;
  // The change, given the host paths of the reference and the sweep file.
  std::function<void(const std::string& ref, const std::string& sweep)> change;
  bool compared_same;  // the comparison still proved the pair the same
};

TEST(ConcurrentChangeTest, ChangeDuringTheRunMakesItSkipTheFileNeverLoseIt) {
  // Whole blocks: both files end with a full block, so that only a test of
  // both ends tells a file grown or shortened at its end.
  const std::string content(3 * kBlock, 'x');
  const Case cases[] = {
      {"sweep file appended to after its open", FileOp::kOpenRead, kSweep, 1,
       true, [](auto&, auto& sweep) { Append(sweep, "more"); }, false},
      {"sweep file appended to before its last block", FileOp::kBlockRead,
       kSweep, 3, false, [](auto&, auto& sweep) { Append(sweep, "more"); },
       false},
      {"sweep file written in place between two blocks", FileOp::kBlockRead,
       kSweep, 2, false,
       [](auto&, auto& sweep) { WriteAt(sweep, 10, 'y'); }, false},
      {"sweep file written in place, same byte, between two blocks",
       FileOp::kBlockRead, kSweep, 2, false,
       [](auto&, auto& sweep) { WriteAt(sweep, 10, 'x'); }, false},
      {"reference shortened between two blocks", FileOp::kBlockRead, kRef, 2,
       false,
       [](auto& ref, auto&) { fs::resize_file(testing::FsPath(ref), kBlock); },
       false},
      {"reference grown between two blocks", FileOp::kBlockRead, kRef, 2,
       false, [](auto& ref, auto&) { Append(ref, "tail"); }, false},
      {"new version saved over the sweep file after the comparison",
       FileOp::kErase, kSweep, 1, false,
       [&](auto&, auto& sweep) { SaveNewVersion(sweep, "new version"); }, true},
      {"same bytes saved over the sweep file after the comparison",
       FileOp::kErase, kSweep, 1, false,
       [&](auto&, auto& sweep) { SaveNewVersion(sweep, content); }, true},
      {"sweep file written in place after the comparison", FileOp::kErase,
       kSweep, 1, false,
       [](auto&, auto& sweep) { WriteAt(sweep, 10, 'y'); }, true},
      {"reference deleted after the comparison", FileOp::kErase, kSweep, 1,
       false,
       [](auto& ref, auto&) { ASSERT_TRUE(fs::remove(testing::FsPath(ref))); },
       true},
      {"reference rewritten after the comparison", FileOp::kErase, kSweep, 1,
       false, [](auto& ref, auto&) { WriteAt(ref, 10, 'y'); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SweepHarness h;
    const std::string ref = h.drives.WriteFile('c', "ref/A", content);
    const std::string sweep = h.drives.WriteFile('c', "sweep/A", content);
    // A second pair, of another size, shows that the run goes on.
    h.drives.WriteFile('c', "ref/B", "bb");
    h.drives.WriteFile('c', "sweep/B", "bb");
    Age(ref);
    Age(sweep);
    auto change = [&] { c.change(ref, sweep); };
    if (c.after) {
      h.files.After(c.op, c.path, c.nth, change);
    } else {
      h.files.Before(c.op, c.path, c.nth, change);
    }
    h.ShowFolders("c:\\ref", "c:\\sweep");
    const std::string sweep_before = ReadHostFile(sweep);
    h.button.Click();

    Lines expected = kOpening;
    if (c.compared_same) {
      expected.push_back(Same(kRef, kSweep));
      expected.push_back(NotErased(kSweep));
    }
    expected.push_back(Same("c:\\ref\\B", "c:\\sweep\\B"));
    expected.push_back(Erased("c:\\sweep\\B"));
    expected.push_back("終了しました");
    EXPECT_EQ(h.Utf8Lines(), expected);
    // The sweep file is where it was, as the other program left it, and
    // nothing else is left in its folder.
    EXPECT_TRUE(h.HostExists('c', "sweep/A"));
    EXPECT_EQ(
        std::distance(fs::directory_iterator(h.drives.FsPath('c', "sweep")), {}),
        1);
    EXPECT_FALSE(h.HostExists('c', "sweep/B"));
  }
}

// The run sees, in the folder views, what the other program did: the new
// version is listed under its name, and a second run compares it afresh.
TEST(ConcurrentChangeTest, NewVersionSavedDuringTheRunIsComparedByTheNextRun) {
  SweepHarness h;
  const std::string ref = h.drives.WriteFile('c', "ref/A", "same");
  const std::string sweep = h.drives.WriteFile('c', "sweep/A", "same");
  h.files.Before(FileOp::kErase, kSweep, 1,
                 [&] { SaveNewVersion(sweep, "same"); });
  h.ShowFolders("c:\\ref", "c:\\sweep");
  h.button.Click();
  ASSERT_TRUE(h.HostExists('c', "sweep/A"));
  h.button.Click();
  EXPECT_FALSE(h.HostExists('c', "sweep/A"));
  EXPECT_EQ(h.Utf8Lines().back(), "終了しました");
  EXPECT_EQ(h.Utf8Lines()[h.Utf8Lines().size() - 2], Erased(kSweep));
}

// A digest stands in for the bytes only when the file did not change while
// it was read: half of the old bytes and half of the new are no digest.
TEST(ConcurrentChangeTest, FileChangedWhileDigestedHasNoDigest) {
  SweepHarness h;
  const std::string path =
      h.drives.WriteFile('c', "ref/A", std::string(3 * kBlock, 'x'));
  Age(path);
  ASSERT_TRUE(DigestFile(h.files, h.yielder, kRef, DigestSpan::kWholeFile));
  h.files.Before(FileOp::kBlockRead, kRef, h.files.Calls(FileOp::kBlockRead, kRef) + 2,
                 [&] { WriteAt(path, 0, 'x'); });
  EXPECT_FALSE(DigestFile(h.files, h.yielder, kRef, DigestSpan::kWholeFile));
  EXPECT_TRUE(DigestFile(h.files, h.yielder, kRef, DigestSpan::kWholeFile));
}

}  // namespace
}  // namespace dupereap
