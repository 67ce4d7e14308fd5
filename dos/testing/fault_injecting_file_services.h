// File services that pass everything to other services, except the faults a
// test sets: for what a disk here cannot produce, such as a file locked by
// another program (code 32 on open) or a drive that stops being ready.
//
//   FaultInjectingFileServices files(*real);
//   files.FailOn(FileOp::kOpenRead, "c:\\ref\\A.TXT", dos::kSharingViolation);
//   files.SetDriveNotReady('d');
//   files.Before(FileOp::kBlockRead, "c:\\ref\\A.TXT", 2, [&] { ... });
//   files.NeverSettled("c:\\sweep\\A.TXT");  // stamps that do not settle
//   files.KeepStamps("c:\\sweep\\A.TXT");    // writes that stamp nothing
//
// Paths are matched as passed to the operation, ignoring letter case. An
// operation that raises IOError raises it with the code; FindFirst and
// SetFileAttr return the negated code instead. Close, BlockRead, FileSize and
// Eof match the path the handle was opened with; a failed Close still
// releases the handle. Every call may come from any thread: one lock, held
// through the call (changes included), keeps the bookkeeping whole.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dos/file_services.h"
#include "dos/forwarding_file_services.h"

namespace dupereap::testing {

enum class FileOp {
  kChDir,
  kFindFirst,
  kSetFileAttr,
  kOpenRead,
  kFileSize,
  kEof,
  kBlockRead,
  kClose,
  kErase,  // Erase and EraseIfUnchanged alike
  kRmDir,
  kUntilSettled,  // NanosecondsUntilSettled
};

class FaultInjectingFileServices : public ForwardingFileServices {
 public:
  explicit FaultInjectingFileServices(FileServices& inner)
      : ForwardingFileServices(inner) {}

  // From now on `op` on `path` fails with `dos_code` (and does nothing).
  void FailOn(FileOp op, const std::string& path, int dos_code);
  // Every operation on `drive` (a path's drive, or the current drive for a
  // path without one; a handle opened there) fails with 21 from now on, or
  // works again with `not_ready` false. Existence tests answer false, but for
  // a bare drive, which the folder-exists test passes without disk access.
  void SetDriveNotReady(char drive, bool not_ready = true);
  // Removes every fault.
  void ClearFaults();
  // How many times `op` was asked for `path` (failed or not).
  int Calls(FileOp op, const std::string& path) const;
  // Runs `change` just before the `nth` call (from 1) of `op` on `path`
  // (after an OpenRead, with After): for another program's change to a real
  // file at a chosen moment, such as between two block reads.
  void Before(FileOp op, const std::string& path, int nth,
              std::function<void()> change);
  void After(FileOp op, const std::string& path, int nth,
             std::function<void()> change);

  // The stamps of `path` ("" for every file) count as settled only `span`
  // after the first NanosecondsUntilSettled answer about that key: each
  // answer is at least the time left, as for stamps set just before a
  // coarse file system's tick. The moment is fixed at that first answer,
  // not when this is called, so that a slow machine (a loaded emulator)
  // cannot let it pass before the run asks; with "" it is one moment for
  // every file, as the disk's is.
  void UnsettledFor(const std::string& path,
                    std::chrono::steady_clock::duration span);
  // From now on the stamps of `path` never count as settled: each answer
  // is kNeverSettledAnswerNs.
  static constexpr int64_t kNeverSettledAnswerNs = 5000000;
  void NeverSettled(const std::string& path);
  // From now on the stamps of `path` lie an hour ahead of the clock, as
  // on a file system whose writer may set them (FAT, FUSE, a network
  // share): each answer is kStampsAheadAnswerNs.
  static constexpr int64_t kStampsAheadAnswerNs = 3600LL * 1000000000LL;
  void StampsAhead(const std::string& path);
  // From now on `path` shows the stamps (modification and change time) it
  // had at the first look through these services, whatever is written to
  // it, as a file system whose tick has not passed since: its identities
  // (IdentifyOpen, Identify) keep them, and EraseIfUnchanged takes an
  // identity with them for the file as it is, while device, inode and size
  // agree. For writes in place that a disk here would stamp.
  void KeepStamps(const std::string& path);
  // How many NanosecondsUntilSettled answers were not 0.
  int UnsettledAnswers() const;

  // The calls that faults, changes, not-ready drives or the bookkeeping of
  // handles and searches touch; the others pass through as they are.
  std::string GetDir(char drive) const override;
  void ChDir(const std::string& path) override;
  int FindFirst(const std::string& pattern, int attr, SearchRec& rec) override;
  int FindNext(SearchRec& rec) override;
  void FindClose(SearchRec& rec) override;
  int SetFileAttr(const std::string& path, int attr) override;
  FileHandle OpenRead(const std::string& path) override;
  int64_t FileSize(FileHandle h) override;
  bool Eof(FileHandle h) override;
  size_t BlockRead(FileHandle h, void* buffer, size_t count) override;
  void Close(FileHandle h) override;
  FileIdentity IdentifyOpen(FileHandle h) override;
  int64_t NanosecondsUntilSettled(FileHandle h,
                                  const FileIdentity& identity) override;
  void Erase(const std::string& path) override;
  void EraseIfUnchanged(const std::string& path, const FileIdentity& expected,
                        const std::string& keep_path,
                        const FileIdentity& keep) override;
  void RmDir(const std::string& path) override;
  std::optional<FileIdentity> Identify(const std::string& path) override;

 protected:
  // A drive not ready holds no file or folder (a bare drive's folder test
  // passes before any search, ready or not). The file test searches
  // through these services, with their faults and counts; the folder and
  // same-file tests go on to the inner services.
  bool PlainSearchFinds(const std::string& path) override;
  bool FolderSearchFinds(const std::string& name) override;
  IdentityPair IdentifyBoth(const std::string& a,
                            const std::string& b) override;

  using Lock = std::lock_guard<std::recursive_mutex>;
  // The lock of every call, for the bookkeeping of wrappers.
  std::recursive_mutex& Guard() const { return guard_; }

 private:
  mutable std::recursive_mutex guard_;
  // The code `op` on `path` must fail with, or 0; counts the call.
  int FaultFor(FileOp op, const std::string& path);
  int FaultForHandle(FileOp op, FileHandle h);
  struct Change {
    int nth;
    bool after;
    std::function<void()> run;
  };
  // Runs the changes due at the call just counted of `op` on `path`.
  void RunChanges(FileOp op, const std::string& path, bool after);
  char DriveOf(const std::string& path) const;
  bool NotReady(const std::string& path) const;

  std::map<std::pair<FileOp, std::string>, int> faults_;  // key: upper case
  std::map<std::pair<FileOp, std::string>, int> calls_;
  std::map<std::pair<FileOp, std::string>, std::vector<Change>> changes_;
  std::set<char> not_ready_;
  // `real` as the stamps kept for `path` show it; `shown` as it is on the
  // disk (for EraseIfUnchanged).
  FileIdentity Shown(const std::string& path, const FileIdentity& real);
  FileIdentity Real(const std::string& path, const FileIdentity& shown);

  std::map<FileHandle, std::string> open_paths_;
  // The span asked for and, once the first answer fixed it, its end.
  struct UnsettledSpan {
    std::chrono::steady_clock::duration span;
    std::optional<std::chrono::steady_clock::time_point> until;
  };
  std::map<std::string, UnsettledSpan>
      unsettled_for_;  // key: upper case, "" for every file
  std::set<std::string> never_settled_;
  std::set<std::string> stamps_ahead_;
  std::map<std::string, std::optional<FileIdentity>> kept_stamps_;
  int unsettled_answers_ = 0;
  std::map<const void*, char> search_drives_;
};

}  // namespace dupereap::testing
