// Workers look up, identify and open files while the run's thread erases in
// the same folder, as a run with --jobs does: the look-ups go on side by
// side with the erasures' host calls, yet every erasure goes through, no
// look-up meets another file than the one listed, and the views end as the
// disk is. Run under ThreadSanitizer too (DUPEREAP_TSAN): no race.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "dos/file_services.h"
#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

using testing::TempDrives;

constexpr int kDuplicates = 300;
constexpr int kKeepers = 40;
constexpr int kWorkers = 4;

std::string Dup(int i) { return "F" + std::to_string(i) + ".TXT"; }
std::string Keeper(int i) { return "K" + std::to_string(i) + ".TXT"; }
std::string DupBytes(int i) { return "bytes of file " + std::to_string(i); }
std::string KeeperBytes(int i) { return "kept file " + std::to_string(i); }

// The whole of the file `path`, or nothing where the open was refused.
std::optional<std::string> ReadWhole(FileServices& files,
                                     const std::string& path) {
  FileHandle h;
  try {
    h = files.OpenRead(path);
  } catch (const IOError&) {
    return std::nullopt;
  }
  std::string bytes;
  char buffer[256];
  while (size_t n = files.BlockRead(h, buffer, sizeof buffer)) {
    bytes.append(buffer, n);
  }
  files.Close(h);
  return bytes;
}

class FileServicesSideBySideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kDuplicates; ++i) {
      drives.WriteFile('c', "ref/" + Dup(i), DupBytes(i));
      drives.WriteFile('c', "sweep/" + Dup(i), DupBytes(i));
    }
    for (int i = 0; i < kKeepers; ++i) {
      drives.WriteFile('c', "sweep/" + Keeper(i), KeeperBytes(i));
    }
    files = drives.MakeServices();
  }

  // What a worker found wrong, kept for the test's end.
  void Wrong(const std::string& what) {
    const std::lock_guard<std::mutex> lock(wrong_lock);
    if (wrong.size() < 20) wrong.push_back(what);
  }

  // One worker's round on the files `random` picks: what it finds is the
  // file listed, or, for a file being erased, nothing.
  void WorkerRound(std::mt19937& random, const std::vector<FileIdentity>& dup_ids,
                   const std::vector<FileIdentity>& keeper_ids) {
    const int i = std::uniform_int_distribution<int>(0, kDuplicates - 1)(random);
    const int k = std::uniform_int_distribution<int>(0, kKeepers - 1)(random);
    const std::string keeper = "c:\\sweep\\" + Keeper(k);
    const std::string ref = "c:\\ref\\" + Dup(i);
    const std::string dup = "c:\\sweep\\" + Dup(i);
    if (ReadWhole(*files, keeper) != KeeperBytes(k)) Wrong("read " + keeper);
    if (files->Identify(keeper) != keeper_ids[k]) Wrong("identify " + keeper);
    if (ReadWhole(*files, ref) != DupBytes(i)) Wrong("read " + ref);
    // A look racing the erasure's move aside may find the file under its
    // name with the change time that rename gave it (the kernel's look-up
    // of the name and its stat are not one step): the same file, its bytes
    // as they were. Any other identity is a wrong answer.
    const std::optional<FileIdentity> id = files->Identify(dup);
    if (id && !SameFileAndContent(*id, dup_ids[i])) {
      Wrong("identify " + dup + ": another file");
    }
    const std::optional<std::string> bytes = ReadWhole(*files, dup);
    if (bytes && *bytes != DupBytes(i)) Wrong("read " + dup + ": other bytes");
    if (files->SameFile(ref, dup)) Wrong("same file " + ref + " " + dup);
  }

  TempDrives drives{"c"};
  std::unique_ptr<FileServices> files;
  std::mutex wrong_lock;
  std::vector<std::string> wrong;
};

TEST_F(FileServicesSideBySideTest, LookUpsAndOpensWhileTheRunErasesInTheSameFolder) {
  std::vector<FileIdentity> ref_ids, dup_ids, keeper_ids;
  for (int i = 0; i < kDuplicates; ++i) {
    ref_ids.push_back(*files->Identify("c:\\ref\\" + Dup(i)));
    dup_ids.push_back(*files->Identify("c:\\sweep\\" + Dup(i)));
  }
  for (int i = 0; i < kKeepers; ++i) {
    keeper_ids.push_back(*files->Identify("c:\\sweep\\" + Keeper(i)));
  }

  std::atomic<bool> done{false};
  std::atomic<int> rounds_during_erasures{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      std::mt19937 random(1234 + w);
      while (!done.load()) {
        WorkerRound(random, dup_ids, keeper_ids);
        rounds_during_erasures.fetch_add(1);
      }
    });
  }
  std::vector<std::string> refused;
  for (int i = 0; i < kDuplicates; ++i) {
    try {
      files->EraseIfUnchanged("c:\\sweep\\" + Dup(i), dup_ids[i],
                              "c:\\ref\\" + Dup(i), ref_ids[i]);
    } catch (const IOError& e) {
      refused.push_back(Dup(i) + ": " + std::to_string(e.Code()));
    }
  }
  done = true;
  for (std::thread& t : workers) t.join();
  files->AwaitPendingCloses();

  EXPECT_EQ(refused, std::vector<std::string>{});
  EXPECT_EQ(wrong, std::vector<std::string>{});
  EXPECT_GT(rounds_during_erasures.load(), 0);
  // The disk holds the keepers only, no file left aside; the search, made
  // through the views the erasures kept up, lists the same.
  std::vector<std::string> on_disk, searched, keepers;
  for (const auto& e :
       std::filesystem::directory_iterator(drives.HostPath('c', "sweep"))) {
    on_disk.push_back(e.path().filename().string());
  }
  SearchRec rec;
  for (int rc = files->FindFirst("c:\\sweep\\*.*", 0, rec); rc == 0;
       rc = files->FindNext(rec)) {
    searched.push_back(rec.name);
  }
  files->FindClose(rec);
  for (int i = 0; i < kKeepers; ++i) keepers.push_back(Keeper(i));
  std::sort(on_disk.begin(), on_disk.end());
  std::sort(searched.begin(), searched.end());
  std::sort(keepers.begin(), keepers.end());
  EXPECT_EQ(on_disk, keepers);
  EXPECT_EQ(searched, keepers);
  for (int i = 0; i < kDuplicates; ++i) {
    EXPECT_EQ(ReadWhole(*files, "c:\\ref\\" + Dup(i)), DupBytes(i)) << i;
  }
}

}  // namespace
}  // namespace dupereap
