// The JSON objects of the run's steps, driven here as the run drives them
// (one call per step, in the log's order) on a real temporary folder: the
// host paths learnt before the erasure and kept for after it, a removed
// folder's host path from an erased file's, the causes, the escaping, and
// the bytes of a name that is no UTF-8.
#include "app/cli/json_events.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/cli_json_reader_fixture.h"
#include "app/cli/host_system.h"
#include "app/session/host_session.h"
#include "text/cp932.h"

namespace dupereap::cli {
namespace {

namespace fs = std::filesystem;
using testing::JsonReader;
using testing::JsonValue;

std::string Utf8(const fs::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

class JsonEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenCp932Conversions());
    // A folder of this test's own: ctest runs each test in a process of
    // its own, at the same time as the others, where a counter and an
    // address come out the same.
    std::random_device random;
    do {
      root_ = fs::temp_directory_path() /
              ("dupereap-json-events-" + std::to_string(random()) + "-" +
               std::to_string(random()));
    } while (!fs::create_directories(root_));
    root_ = fs::canonical(root_);
    out_ = std::tmpfile();
    ASSERT_NE(out_, nullptr);
    files_ = MakeSystemServices(SystemDrives());
    log_ = std::make_unique<StreamLog>(out_);
    log_->SetLinesShown(false);
    events_ = std::make_unique<JsonRunEvents>(*log_, *files_);
  }
  void TearDown() override {
    if (out_ != nullptr) std::fclose(out_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path Write(const std::string& relative, const std::string& bytes) {
    const fs::path p =
        (root_ / fs::path(std::u8string(relative.begin(), relative.end())))
            .make_preferred();
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // The DOS path of a host path below the root, as the services list it.
  std::string Dos(const fs::path& host) {
    std::optional<std::string> dos = files_->DosPathOfHost(Utf8(host));
    EXPECT_TRUE(dos) << host;
    return dos.value_or("");
  }
  std::vector<JsonValue> Objects() {
    EXPECT_TRUE(log_->Deliver());
    std::rewind(out_);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out_)) > 0;) {
      text.append(buffer, n);
    }
    std::vector<JsonValue> objects;
    std::vector<std::string> lines;
    for (size_t start = 0, end;
         (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    for (const std::string& line : lines) {
      std::optional<JsonValue> v = JsonReader::Read(line);
      EXPECT_TRUE(v) << line;
      if (v) objects.push_back(*v);
    }
    return objects;
  }

  fs::path root_;
  std::FILE* out_ = nullptr;
  std::unique_ptr<FileServices> files_;
  std::unique_ptr<StreamLog> log_;
  std::unique_ptr<JsonRunEvents> events_;
};

TEST_F(JsonEventsTest, EachStepTellsItsPathsAndHostPaths) {
  // 表 is 0x95 0x5C in Shift-JIS: its second byte is a backslash's, and a
  // folder named so ends in it.
  const fs::path reference = Write("ref/Same.txt", "same");
  const fs::path sweep = Write("sweep/Sub/表/メモ.txt", "same");
  const fs::path kept = Write("sweep/Kept.txt", "kept");
  const std::string reference_dos = Dos(reference), sweep_dos = Dos(sweep),
                    kept_dos = Dos(kept);
  const std::string inner_dos = Dos(sweep.parent_path());
  const std::string outer_dos = Dos(sweep.parent_path().parent_path());

  events_->RunStarted(ErasureMode::kErase);
  events_->ReferenceScanned(1);
  events_->SweepScanned(2);
  events_->IdenticalPair(reference_dos, sweep_dos, 4);
  // The run erases it, then the folders it left empty.
  fs::remove_all(root_ / "sweep/Sub");
  events_->FileErased(sweep_dos, 4);
  events_->FolderRemoved(inner_dos, Utf8(sweep.parent_path()));
  events_->FolderRemoved(outer_dos, Utf8(sweep.parent_path().parent_path()));
  events_->IdenticalPair(reference_dos, kept_dos, 4);
  events_->AttributeResetFailed(kept_dos);
  events_->EraseFailed(kept_dos, EraseFailureCause::kNeedsForce);
  events_->EraseFailed(kept_dos, EraseFailureCause::kRefused);
  events_->EraseFailed(kept_dos, EraseFailureCause::kChanged);
  events_->StopRequested();
  events_->RunEnded();

  const std::vector<JsonValue> o = Objects();
  ASSERT_EQ(o.size(), 14u);
  EXPECT_EQ(o[0]["event"].text, "started");
  EXPECT_EQ(o[0]["mode"].text, "erase");
  EXPECT_EQ(o[1]["side"].text, "reference");
  EXPECT_EQ(o[1]["files"].number, 1);
  EXPECT_EQ(o[2]["side"].text, "sweep");
  EXPECT_EQ(o[2]["files"].number, 2);
  EXPECT_EQ(o[3]["event"].text, "identical");
  EXPECT_EQ(o[3]["reference_path"].text, ToUtf8ForDisplay(reference_dos));
  EXPECT_EQ(o[3]["reference_host_path"].text, Utf8(reference));
  EXPECT_EQ(o[3]["sweep_path"].text, ToUtf8ForDisplay(sweep_dos));
  EXPECT_EQ(o[3]["sweep_host_path"].text, Utf8(sweep));
  EXPECT_EQ(o[3]["size"].number, 4);
  // Gone from the disk, told by the host path learnt at its pair.
  EXPECT_EQ(o[4]["event"].text, "erased");
  EXPECT_EQ(o[4]["host_path"].text, Utf8(sweep));
  EXPECT_EQ(o[4]["size"].number, 4);
  EXPECT_EQ(o[5]["event"].text, "folder-removed");
  EXPECT_EQ(o[5]["path"].text, ToUtf8ForDisplay(inner_dos));
  EXPECT_EQ(o[5]["host_path"].text, Utf8(sweep.parent_path()));
  EXPECT_EQ(o[6]["host_path"].text, Utf8(sweep.parent_path().parent_path()));
  EXPECT_EQ(o[8]["event"].text, "attribute-reset-failed");
  EXPECT_EQ(o[8]["host_path"].text, Utf8(kept));
  EXPECT_EQ(o[9]["event"].text, "erase-failed");
  EXPECT_EQ(o[9]["cause"].text, "needs-force");
  EXPECT_EQ(o[10]["cause"].text, "refused");
  EXPECT_EQ(o[11]["cause"].text, "changed");
  EXPECT_EQ(o[11]["host_path"].text, Utf8(kept));
  EXPECT_EQ(o[12]["event"].text, "stop-requested");
  EXPECT_EQ(o[13]["event"].text, "ended");
}

// A pair not compared tells both files, as an identical pair does, and its
// cause; the tally beside the output gets it too, for the summary on
// standard error, and the summary object counts the pairs by cause.
TEST_F(JsonEventsTest, PairsNotComparedTellBothFilesAndTheirCause) {
  const fs::path reference = Write("ref/A.txt", "same");
  const fs::path ahead = Write("sweep/Ahead.txt", "same");
  const fs::path unsettled = Write("sweep/Unsettled.txt", "same");
  const std::string reference_dos = Dos(reference), ahead_dos = Dos(ahead),
                    unsettled_dos = Dos(unsettled);
  NotComparedTally tally(*files_);
  events_->SetNotComparedTally(&tally);
  events_->PairNotCompared(reference_dos, ahead_dos,
                           NotComparedCause::kStampsInFuture);
  events_->PairNotCompared(reference_dos, unsettled_dos,
                           NotComparedCause::kStampsUnsettled);
  RunTotals totals;
  totals.pairs_not_compared = 2;
  totals.not_compared_in_future = 1;
  ASSERT_TRUE(events_->Summary(totals, JsonSummary()));

  const std::vector<JsonValue> o = Objects();
  ASSERT_EQ(o.size(), 3u);
  const struct {
    const fs::path& sweep;
    const std::string& sweep_dos;
    const char* cause;
  } told[] = {{ahead, ahead_dos, "stamps-in-future"},
              {unsettled, unsettled_dos, "stamps-unsettled"}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(told[i].cause);
    EXPECT_EQ(o[i]["event"].text, "not-compared");
    EXPECT_EQ(o[i]["reference_path"].text, ToUtf8ForDisplay(reference_dos));
    EXPECT_EQ(o[i]["reference_host_path"].text, Utf8(reference));
    EXPECT_EQ(o[i]["sweep_path"].text, ToUtf8ForDisplay(told[i].sweep_dos));
    EXPECT_EQ(o[i]["sweep_host_path"].text, Utf8(told[i].sweep));
    EXPECT_EQ(o[i]["cause"].text, told[i].cause);
    ASSERT_EQ(tally.Pairs().size(), 2u);
    EXPECT_EQ(tally.Pairs()[i].sweep_path, told[i].sweep_dos);
    EXPECT_EQ(tally.Pairs()[i].sweep_host_path, Utf8(told[i].sweep));
    EXPECT_EQ(tally.Pairs()[i].reference_host_path, Utf8(reference));
  }
  EXPECT_EQ(o[2]["event"].text, "summary");
  EXPECT_EQ(o[2]["not_compared"].number, 2);
  EXPECT_EQ(o[2]["not_compared_in_future"].number, 1);
}

TEST_F(JsonEventsTest, ModesNameTheirErasures) {
  const struct {
    ErasureMode mode;
    const char* started;
    const char* erased;
  } cases[] = {
      {ErasureMode::kErase, "erase", "erased"},
      {ErasureMode::kTrash, "trash", "trashed"},
      {ErasureMode::kPreview, "preview", "previewed"},
  };
  for (const auto& c : cases) {
    events_->RunStarted(c.mode);
    events_->FileErased("C:\\NONE\\A.TXT", 1);
  }
  const std::vector<JsonValue> o = Objects();
  ASSERT_EQ(o.size(), 6u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(o[2 * i]["mode"].text, cases[i].started);
    EXPECT_EQ(o[2 * i + 1]["event"].text, cases[i].erased);
    // A path the services do not know has no host path: null, not a guess.
    EXPECT_EQ(o[2 * i + 1]["host_path"].kind, JsonValue::kNull);
  }
}

// A file left under a temporary name: the DOS path in UTF-8, where it was
// and where it lies, and the summary's count.
TEST_F(JsonEventsTest, ALeftAsideFileTellsBothItsPaths) {
  events_->LeftAside({"C:\\\x83\x66\x81\x5b\x83\x5e.TXT",
                      "/x/\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf.TXT",
                      "/x/.dupereap-erasing-0123456789abcdef-"
                      "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf.TXT",
                      1, 2});
  JsonSummary summary;
  summary.left_aside = 1;
  summary.exit_status = 3;
  EXPECT_TRUE(events_->Summary(RunTotals{}, summary));
  const std::vector<JsonValue> o = Objects();
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o[0]["event"].text, "left-aside");
  EXPECT_EQ(o[0]["path"].text, "C:\\データ.TXT");
  EXPECT_EQ(o[0]["host_path"].text, "/x/データ.TXT");
  EXPECT_EQ(o[0]["temp_host_path"].text,
            "/x/.dupereap-erasing-0123456789abcdef-データ.TXT");
  EXPECT_EQ(o[1]["left_aside"].number, 1);
}

TEST_F(JsonEventsTest, ObserversErrorsAndSummaryKeepEveryByte) {
  events_->LeftOut({"/x/caf\xE9", LeftOutCause::kNoShiftJisForm});
  events_->LeftOut({"/x/a\"b\\c\n\x01", LeftOutCause::kForbiddenName});
  events_->PutBack({"/x/.dupereap-erasing-1-b", "/x/b", true});
  events_->Error("\"消えた\"\t。");
  RunTotals totals;
  totals.scans_done = true;
  totals.erased = 2;
  totals.bytes_freed = 5000000000;
  totals.erase_failures = 3;
  totals.failures_needing_force = 1;
  totals.failures_refused = 1;
  totals.failures_changed = 1;
  totals.folders_removed = 4;
  JsonSummary summary;
  summary.mode = ErasureMode::kTrash;
  summary.reference_files = 10;
  summary.sweep_files = 20;
  summary.left_out = 2;
  summary.put_back = 1;
  summary.exit_status = 3;
  EXPECT_TRUE(events_->Summary(totals, summary));

  const std::vector<JsonValue> o = Objects();
  ASSERT_EQ(o.size(), 5u);
  EXPECT_FALSE(o[0].Has("host_path"));
  std::string bytes;
  for (const JsonValue& b : o[0]["host_path_bytes"].items) {
    bytes += static_cast<char>(b.number);
  }
  EXPECT_EQ(bytes, "/x/caf\xE9");
  EXPECT_EQ(o[0]["cause"].text, "no-shift-jis-form");
  EXPECT_EQ(o[1]["host_path"].text, "/x/a\"b\\c\n\x01");
  EXPECT_EQ(o[1]["cause"].text, "forbidden-name");
  EXPECT_EQ(o[2]["event"].text, "put-back");
  EXPECT_EQ(o[2]["host_path"].text, "/x/b");
  EXPECT_EQ(o[2]["temp_host_path"].text, "/x/.dupereap-erasing-1-b");
  EXPECT_TRUE(o[2]["done"].flag);
  EXPECT_EQ(o[3]["message"].text, "\"消えた\"\t。");
  const JsonValue& s = o[4];
  EXPECT_EQ(s["event"].text, "summary");
  EXPECT_EQ(s["mode"].text, "trash");
  EXPECT_EQ(s["bytes"].number, 5000000000);
  EXPECT_EQ(s["needs_force"].number, 1);
  EXPECT_EQ(s["refused"].number, 1);
  EXPECT_EQ(s["changed"].number, 1);
  EXPECT_EQ(s["folders_removed"].number, 4);
  EXPECT_EQ(s["sweep_files"].number, 20);
  EXPECT_EQ(s["exit_status"].number, 3);
}

}  // namespace
}  // namespace dupereap::cli
