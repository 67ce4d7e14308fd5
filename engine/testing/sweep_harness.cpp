/*
 * Builds a whole sweep run over temporary drives and counts what it does with files. Calls from
 * the run and the folder views pass through the counting services, then through the optional
 * layer, to the real ones. Clicking the button starts or stops the run, and the test then reads
 * the log and the counters.
 */
#include "engine/testing/sweep_harness.h"

#include <filesystem>

#include "text/cp932.h"

namespace dupereap::testing {

int CountingFileServices::FindFirst(const std::string& pattern, int attr,
                                    SearchRec& rec) {
  const Lock lock(Guard());
  patterns_.push_back(pattern);
  // Counted before the call, so even a search that finds nothing needs its FindClose for the count
  // to return to zero.
  ++open_searches_;
  return FaultInjectingFileServices::FindFirst(pattern, attr, rec);
}

void CountingFileServices::FindClose(SearchRec& rec) {
  const Lock lock(Guard());
  --open_searches_;
  FaultInjectingFileServices::FindClose(rec);
}

FileHandle CountingFileServices::OpenRead(const std::string& path) {
  const Lock lock(Guard());
  FileHandle h = FaultInjectingFileServices::OpenRead(path);
  // Reached only when OpenRead returns, so an open that throws is not counted.
  ++open_files_;
  return h;
}

void CountingFileServices::Close(FileHandle h) {
  const Lock lock(Guard());
  --open_files_;  // a failed close still releases the handle
  FaultInjectingFileServices::Close(h);
}

size_t CountingFileServices::BlockRead(FileHandle h, void* buffer,
                                       size_t count) {
  const Lock lock(Guard());
  const size_t n = FaultInjectingFileServices::BlockRead(h, buffer, count);
  ++reads_;
  bytes_read_ += static_cast<int64_t>(n);
  return n;
}

// Members are initialised in the order the class declares them, so each may use those above it:
// files needs real and layered, the views need files, and run takes all the ports. Moving a field
// in the class can break this.
SweepHarness::SweepHarness(std::string_view letters,
                           const std::function<DriveTable(DriveTable)>& remap,
                           const Layer& layer)
    : drives(letters),
      real(remap ? MakeHostFileServices(remap(drives.Table()))
                 : drives.MakeServices()),
      layered(layer ? layer(*real) : nullptr),
      files(layered ? *layered : *real),
      view1(files),
      view2(files),
      run(SweepPorts{log, gauge, button, options, view1, view2, yielder, files,
                     reference, sweep}) {
  // The handlers capture this, so the harness must stay at its address.
  button.on_start = [this] { run.Run(); };
  button.on_stop = [this] { run.RequestStop(); };
}

void SweepHarness::ShowFolders(const std::string& reference_folder,
                               const std::string& sweep_folder) {
  view1.MoveTo(reference_folder);
  view2.MoveTo(sweep_folder);
}

bool SweepHarness::HostExists(char drive, std::string_view relative) const {
  return std::filesystem::exists(drives.HostPath(drive, relative));
}

std::vector<std::string> SweepHarness::Utf8Lines() const {
  // Uses the history, so lines from before an emptying are included.
  return ToUtf8Lines(log.History());
}

std::vector<std::string> ToUtf8Lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const auto& line : lines) out.push_back(ToUtf8ForDisplay(line));
  return out;
}

}  // namespace dupereap::testing
