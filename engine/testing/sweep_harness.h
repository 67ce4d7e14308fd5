// A sweep run wired to fake window ports over real temporary drives, as the
// window wires it to its controls: the button's click starts the run or
// asks it to stop, the folder views are real folder lists.
//
//   SweepHarness h;                        // c: and d:, both empty
//   h.drives.WriteFile('c', "ref/A.TXT", "x");
//   h.ShowFolders("c:\\ref", "c:\\sweep");
//   h.button.Click();                      // starts the run
//   EXPECT_EQ(h.log.Lines().back(), Sjis("終了しました"));
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/file_inventory.h"
#include "engine/sweep_run.h"
#include "engine/testing/fake_ports.h"
#include "folders/folder_list_model.h"
#include "dos/testing/fault_injecting_file_services.h"
#include "dos/testing/temp_drives.h"

namespace dupereap::testing {

// Fault-injecting services that also count the open searches and the bytes
// read, for the release-on-every-way-out and no-read tests.
class CountingFileServices : public FaultInjectingFileServices {
 public:
  using FaultInjectingFileServices::FaultInjectingFileServices;
  int FindFirst(const std::string& pattern, int attr, SearchRec& rec) override;
  void FindClose(SearchRec& rec) override;
  FileHandle OpenRead(const std::string& path) override;
  void Close(FileHandle h) override;
  size_t BlockRead(FileHandle h, void* buffer, size_t count) override;

  int OpenSearches() const { return open_searches_; }
  int OpenFiles() const { return open_files_; }
  int64_t BytesRead() const { return bytes_read_; }
  int Reads() const { return reads_; }
  // Every pattern FindFirst was given, in order.
  const std::vector<std::string>& Patterns() const { return patterns_; }

 private:
  int open_searches_ = 0;
  int open_files_ = 0;
  int64_t bytes_read_ = 0;
  int reads_ = 0;
  std::vector<std::string> patterns_;
};

class SweepHarness {
 public:
  // Services put between the real ones and `files`, made of the real ones.
  using Layer = std::function<std::unique_ptr<FileServices>(FileServices&)>;

  // `remap` may change the drive table before the services are made (to put
  // two drives on one host folder, say); `layer`, when given, stands
  // between `files` and the real services.
  explicit SweepHarness(std::string_view letters = "cd",
                        const std::function<DriveTable(DriveTable)>& remap = {},
                        const Layer& layer = {});

  // Moves the reference and the sweep folder views.
  void ShowFolders(const std::string& reference, const std::string& sweep);
  // Host path of a DOS-side relative path on a drive, for checks on disk.
  bool HostExists(char drive, std::string_view relative) const;

  // The log lines, converted for readable failure messages.
  std::vector<std::string> Utf8Lines() const;

  TempDrives drives;
  std::unique_ptr<FileServices> real;
  std::unique_ptr<FileServices> layered;  // null without a layer
  CountingFileServices files;
  FolderListModel view1;
  FolderListModel view2;
  RecordingLog log;
  FakeGauge gauge;
  FakeButton button;
  FakeOptions options;
  ScriptedYielder yielder;
  FileInventory reference;
  FileInventory sweep;
  SweepRun run;
};

// Converts Sjis lines to UTF-8 for comparison with literals in tests.
std::vector<std::string> ToUtf8Lines(const std::vector<std::string>& lines);

}  // namespace dupereap::testing
