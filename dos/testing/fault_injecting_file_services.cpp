/*
 * Wraps another set of file services and injects the failures, changes and stamp behaviour a test
 * has set up. An operation with a FileOp takes the lock, goes through FaultFor, which counts the
 * call, runs due changes and picks an error code, and reaches the inner services only when that
 * code is 0. Operations on a handle or a running search carry no path, so OpenRead and FindFirst
 * record the path or drive that later calls look up. Separately, Shown and Real translate between
 * the stamps a test wants seen and those on the disk.
 */
#include "dos/testing/fault_injecting_file_services.h"

#include <algorithm>

#include "dos/dos_error.h"
#include "dos/file_identity.h"
#include "text/sjis_text.h"

namespace dupereap::testing {

namespace {

// Folds only A to Z, so that 'D' and 'd' name one entry in not_ready_; other characters pass
// unchanged.
char LowerDrive(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

void FaultInjectingFileServices::FailOn(FileOp op, const std::string& path,
                                        int dos_code) {
  const Lock lock(guard_);
  // A second call for the same operation and path replaces the code. A code of 0 amounts to no
  // fault, since FaultFor answers 0 for none.
  faults_[{op, UpperCase(path)}] = dos_code;
}

void FaultInjectingFileServices::SetDriveNotReady(char drive, bool not_ready) {
  const Lock lock(guard_);
  if (not_ready) {
    not_ready_.insert(LowerDrive(drive));
  } else {
    not_ready_.erase(LowerDrive(drive));
  }
}

// Call counts, registered changes and the stamp settings stay in force.
void FaultInjectingFileServices::ClearFaults() {
  const Lock lock(guard_);
  faults_.clear();
  not_ready_.clear();
}

void FaultInjectingFileServices::UnsettledFor(
    const std::string& path, std::chrono::steady_clock::duration span) {
  const Lock lock(guard_);
  // Asking again for the same path drops an end already fixed, so the span starts anew at the next
  // answer.
  unsettled_for_[UpperCase(path)] = UnsettledSpan{span, std::nullopt};
}

void FaultInjectingFileServices::NeverSettled(const std::string& path) {
  const Lock lock(guard_);
  never_settled_.insert(UpperCase(path));
}

void FaultInjectingFileServices::StampsAhead(const std::string& path) {
  const Lock lock(guard_);
  stamps_ahead_.insert(UpperCase(path));
}

void FaultInjectingFileServices::KeepStamps(const std::string& path) {
  const Lock lock(guard_);
  // Empty until the first look fills it in. Since emplace leaves an existing entry alone, a
  // repeated call does not let go of stamps already kept.
  kept_stamps_.emplace(UpperCase(path), std::nullopt);
}

int FaultInjectingFileServices::UnsettledAnswers() const {
  const Lock lock(guard_);
  return unsettled_answers_;
}

FileIdentity FaultInjectingFileServices::Shown(const std::string& path,
                                               const FileIdentity& real) {
  auto it = kept_stamps_.find(UpperCase(path));
  if (it == kept_stamps_.end()) return real;
  // A different file now at this path gets its own first look instead of its predecessor's stamps.
  if (!it->second || !SameHostFile(*it->second, real)) {
    it->second = real;  // the first look at this file
  }
  FileIdentity shown = real;
  shown.mtime_ns = it->second->mtime_ns;
  shown.ctime_ns = it->second->ctime_ns;
  return shown;
}

// Undoes Shown for an identity handed back by a caller. Say the first look saw a change time of
// 100 and a write has since made it 500: the caller holds 100, Shown turns the disk's 500 into
// 100, the two agree, and the result carries 500. If they disagree, the identity goes on as it
// came, so a real difference is not masked.
FileIdentity FaultInjectingFileServices::Real(const std::string& path,
                                              const FileIdentity& shown) {
  if (!kept_stamps_.count(UpperCase(path))) return shown;
  const std::optional<FileIdentity> real = inner().Identify(path);
  if (real && Shown(path, *real) == shown) return *real;
  return shown;
}

int FaultInjectingFileServices::Calls(FileOp op,
                                      const std::string& path) const {
  const Lock lock(guard_);
  auto it = calls_.find({op, UpperCase(path)});
  return it == calls_.end() ? 0 : it->second;
}

void FaultInjectingFileServices::Before(FileOp op, const std::string& path,
                                        int nth, std::function<void()> change) {
  const Lock lock(guard_);
  // `nth` is compared with the total count for this operation and path, so calls made before
  // registering count too. Changes for the same call run in the order they were added.
  changes_[{op, UpperCase(path)}].push_back(Change{nth, false, std::move(change)});
}

void FaultInjectingFileServices::After(FileOp op, const std::string& path,
                                       int nth, std::function<void()> change) {
  const Lock lock(guard_);
  changes_[{op, UpperCase(path)}].push_back(Change{nth, true, std::move(change)});
}

void FaultInjectingFileServices::RunChanges(FileOp op, const std::string& path,
                                            bool after) {
  const Lock lock(guard_);
  auto it = changes_.find({op, UpperCase(path)});
  if (it == changes_.end()) return;
  // Read once before the loop, so a change that calls the same operation again, which the
  // recursive lock permits, cannot shift the number the remaining changes are compared with.
  const int call = Calls(op, path);
  for (const Change& change : it->second) {
    if (change.nth == call && change.after == after) change.run();
  }
}

char FaultInjectingFileServices::DriveOf(const std::string& path) const {
  const Lock lock(guard_);
  if (path.size() >= 2 && path[1] == ':') return LowerDrive(path[0]);
  return inner().CurrentDrive();
}

bool FaultInjectingFileServices::NotReady(const std::string& path) const {
  const Lock lock(guard_);
  return not_ready_.count(DriveOf(path)) > 0;
}

// The order matters: the count comes first because RunChanges compares against it, and the changes
// run before the fault is looked up, so a change can make this very call fail or succeed. With a
// Before on call 1 that marks the drive not ready, the first call already gets that code. A drive
// not ready outranks a code set by FailOn.
int FaultInjectingFileServices::FaultFor(FileOp op, const std::string& path) {
  const Lock lock(guard_);
  ++calls_[{op, UpperCase(path)}];
  RunChanges(op, path, false);
  if (NotReady(path)) return dos::kNotReady;
  auto it = faults_.find({op, UpperCase(path)});
  return it == faults_.end() ? 0 : it->second;
}

// A handle not opened through OpenRead here has no path, so it meets no fault and is not counted.
int FaultInjectingFileServices::FaultForHandle(FileOp op, FileHandle h) {
  const Lock lock(guard_);
  auto it = open_paths_.find(h);
  return it == open_paths_.end() ? 0 : FaultFor(op, it->second);
}

std::string FaultInjectingFileServices::GetDir(char drive) const {
  const Lock lock(guard_);
  char letter = drive == 0 ? inner().CurrentDrive() : LowerDrive(drive);
  if (not_ready_.count(letter)) throw IOError(dos::kNotReady);
  return inner().GetDir(drive);
}

void FaultInjectingFileServices::ChDir(const std::string& path) {
  const Lock lock(guard_);
  if (int code = FaultFor(FileOp::kChDir, path)) throw IOError(code);
  inner().ChDir(path);
}

int FaultInjectingFileServices::FindFirst(const std::string& pattern, int attr,
                                          SearchRec& rec) {
  const Lock lock(guard_);
  // The map is keyed by the address of the search state, so the old entry must go before the
  // record is reused.
  search_drives_.erase(rec.state.get());
  if (int code = FaultFor(FileOp::kFindFirst, pattern)) {
    // A failed start leaves no earlier search open in the record.
    inner().FindClose(rec);
    return -code;
  }
  int result = inner().FindFirst(pattern, attr, rec);
  if (rec.state) search_drives_[rec.state.get()] = DriveOf(pattern);
  return result;
}

void FaultInjectingFileServices::FindClose(SearchRec& rec) {
  const Lock lock(guard_);
  search_drives_.erase(rec.state.get());
  inner().FindClose(rec);
}

int FaultInjectingFileServices::FindNext(SearchRec& rec) {
  const Lock lock(guard_);
  auto it = search_drives_.find(rec.state.get());
  // Only the drive's readiness is checked: a FailOn for FindFirst does not affect a search already
  // under way.
  if (it != search_drives_.end() && not_ready_.count(it->second)) {
    return -dos::kNotReady;
  }
  return inner().FindNext(rec);
}

bool FaultInjectingFileServices::PlainSearchFinds(const std::string& path) {
  const Lock lock(guard_);
  // Answered before any search, so FindFirst's count does not rise for a drive not ready.
  if (NotReady(path)) return false;
  return FileServices::PlainSearchFinds(path);  // through FindFirst here
}

bool FaultInjectingFileServices::FolderSearchFinds(const std::string& name) {
  const Lock lock(guard_);
  if (NotReady(name)) return false;
  return ForwardingFileServices::FolderSearchFinds(name);
}

int FaultInjectingFileServices::SetFileAttr(const std::string& path, int attr) {
  const Lock lock(guard_);
  if (int code = FaultFor(FileOp::kSetFileAttr, path)) return -code;
  return inner().SetFileAttr(path, attr);
}

FileHandle FaultInjectingFileServices::OpenRead(const std::string& path) {
  const Lock lock(guard_);
  if (int code = FaultFor(FileOp::kOpenRead, path)) throw IOError(code);
  FileHandle h = inner().OpenRead(path);
  // Recorded before the After changes run, and only once the inner open has succeeded; if that
  // throws, neither step happens.
  open_paths_[h] = path;
  RunChanges(FileOp::kOpenRead, path, true);
  return h;
}

int64_t FaultInjectingFileServices::FileSize(FileHandle h) {
  const Lock lock(guard_);
  if (int code = FaultForHandle(FileOp::kFileSize, h)) throw IOError(code);
  return inner().FileSize(h);
}

bool FaultInjectingFileServices::Eof(FileHandle h) {
  const Lock lock(guard_);
  if (int code = FaultForHandle(FileOp::kEof, h)) throw IOError(code);
  return inner().Eof(h);
}

size_t FaultInjectingFileServices::BlockRead(FileHandle h, void* buffer,
                                             size_t count) {
  const Lock lock(guard_);
  if (int code = FaultForHandle(FileOp::kBlockRead, h)) throw IOError(code);
  return inner().BlockRead(h, buffer, count);
}

void FaultInjectingFileServices::Close(FileHandle h) {
  const Lock lock(guard_);
  // The handle is released either way, as the system does after a close that
  // reports a failure.
  int code = FaultForHandle(FileOp::kClose, h);
  // Must follow FaultForHandle, which finds the path through this entry.
  open_paths_.erase(h);
  inner().Close(h);
  if (code != 0) throw IOError(code);
}

FileIdentity FaultInjectingFileServices::IdentifyOpen(FileHandle h) {
  const Lock lock(guard_);
  const FileIdentity real = inner().IdentifyOpen(h);
  auto it = open_paths_.find(h);
  return it == open_paths_.end() ? real : Shown(it->second, real);
}

int64_t FaultInjectingFileServices::NanosecondsUntilSettled(
    FileHandle h, const FileIdentity& identity) {
  const Lock lock(guard_);
  if (int code = FaultForHandle(FileOp::kUntilSettled, h)) {
    throw IOError(code);
  }
  auto path = open_paths_.find(h);
  int64_t left = 0;
  if (path != open_paths_.end()) {
    const std::string key = UpperCase(path->second);
    // The inner services see the stamps the file has on the disk.
    left = inner().NanosecondsUntilSettled(h, Real(path->second, identity));
    // These two replace the inner answer rather than extend it, and stamps ahead win when both are
    // set.
    if (never_settled_.count(key)) left = kNeverSettledAnswerNs;
    if (stamps_ahead_.count(key)) left = kStampsAheadAnswerNs;
    const auto now = std::chrono::steady_clock::now();
    // The path's own span and the one for every file both apply, and the longest wait wins. With
    // an inner answer of 0 and a 50 ms span, the first call fixes the end and answers 50,000,000;
    // a call 30 ms later answers 20,000,000, and once the end has passed the span adds nothing.
    for (const std::string& k : {key, std::string()}) {
      auto found = unsettled_for_.find(k);
      if (found == unsettled_for_.end()) continue;
      UnsettledSpan& unsettled = found->second;
      if (!unsettled.until) unsettled.until = now + unsettled.span;
      if (*unsettled.until > now) {
        left = std::max<int64_t>(
            left, std::chrono::duration_cast<std::chrono::nanoseconds>(
                      *unsettled.until - now)
                      .count());
      }
    }
  } else {
    left = inner().NanosecondsUntilSettled(h, identity);
  }
  if (left > 0) ++unsettled_answers_;
  return left;
}

void FaultInjectingFileServices::Erase(const std::string& path) {
  const Lock lock(guard_);
  if (int code = FaultFor(FileOp::kErase, path)) throw IOError(code);
  inner().Erase(path);
}

void FaultInjectingFileServices::EraseIfUnchanged(const std::string& path,
                                                  const FileIdentity& expected,
                                                  const std::string& keep_path,
                                                  const FileIdentity& keep) {
  const Lock lock(guard_);
  // Only `path` is counted and can fail here; a fault set on `keep_path` plays no part.
  if (int code = FaultFor(FileOp::kErase, path)) {
    throw IOError(code);
  }
  // Either file may have kept stamps, so both identities are turned back to what the disk shows
  // before the inner services get them.
  inner().EraseIfUnchanged(path, Real(path, expected), keep_path,
                           Real(keep_path, keep));
}

void FaultInjectingFileServices::RmDir(const std::string& path) {
  const Lock lock(guard_);
  if (int code = FaultFor(FileOp::kRmDir, path)) throw IOError(code);
  inner().RmDir(path);
}

std::optional<FileIdentity> FaultInjectingFileServices::Identify(
    const std::string& path) {
  const Lock lock(guard_);
  if (NotReady(path)) return std::nullopt;
  const std::optional<FileIdentity> real = inner().Identify(path);
  // A missing file returns before Shown, so it does not use up the first look.
  if (!real) return real;
  return Shown(path, *real);
}

FaultInjectingFileServices::IdentityPair
FaultInjectingFileServices::IdentifyBoth(const std::string& a,
                                         const std::string& b) {
  const Lock lock(guard_);
  // One drive not ready leaves both identities empty, even if the other file could be read.
  if (NotReady(a) || NotReady(b)) return {};
  return ForwardingFileServices::IdentifyBoth(a, b);
}

}  // namespace dupereap::testing
