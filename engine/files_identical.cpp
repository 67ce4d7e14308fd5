#include "engine/files_identical.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "dos/file_identity.h"
#include "engine/open_file.h"

namespace dupereap {

namespace {

// The wait for stamps to settle sleeps in slices of this length, and
// yields between slices once it has lasted kQuietWaitNs: a wait of a clock
// tick or two (a file written just now on a file system with fine stamps)
// is too short for the window to notice and costs no yield.
constexpr int64_t kSettleSliceNs = 10000000LL;
constexpr int64_t kQuietWaitNs = 40000000LL;
// How long past the time first asked for the wait goes on before it gives
// up on stamps that still do not count as settled. The answers come from
// the file system's coarse clock, which a loaded machine (a virtual one
// above all) may advance tens of milliseconds late; a tick's spare was
// seen to give up on files that settled just after, so that a duplicate
// was kept in one run and erased in another. Stamps that never settle
// (ahead of the clock by less than the longest wait) cost this once.
constexpr int64_t kSettleGraceNs = 1000000000LL;

// The longest time the stamps of `opened` need to settle from now; 0 when
// they have.
int64_t LongestUntilSettled(FileServices& files,
                            std::span<const OpenedFile> opened) {
  int64_t longest = 0;
  for (const OpenedFile& f : opened) {
    if (f.identity.size == 0) continue;
    longest = std::max(longest,
                       files.NanosecondsUntilSettled(f.handle, f.identity));
  }
  return longest;
}

// Closes `first`, then `second` even when the first close fails (stopping
// there would leave the second file open for good), and raises the first
// failure.
void CloseBoth(OpenFile& first, OpenFile& second) {
  try {
    first.Close();
  } catch (...) {
    second.CloseQuietly();
    throw;
  }
  second.Close();
}

std::optional<ComparedPair> CompareOpenFiles(FileServices& files,
                                             Yielder& yielder, FileHandle ref,
                                             FileHandle sweep,
                                             unsigned char* ref_buffer,
                                             unsigned char* sweep_buffer,
                                             ComparedPair* seen,
                                             OneFileUnderTwoPaths one_file,
                                             std::optional<NotComparedCause>*
                                                 not_compared) {
  const ComparedPair opened{files.IdentifyOpen(ref), files.IdentifyOpen(sweep)};
  if (seen != nullptr) *seen = opened;
  if (one_file == OneFileUnderTwoPaths::kPassedBy &&
      SameHostFile(opened.reference, opened.sweep)) {
    return std::nullopt;
  }
  if (opened.sweep.size != opened.reference.size) return std::nullopt;
  const OpenedFile both[] = {{ref, opened.reference}, {sweep, opened.sweep}};
  switch (StampsSettle(files, yielder, both)) {
    case Settling::kSettled:
      break;
    case Settling::kInFuture:
      if (not_compared != nullptr) {
        *not_compared = NotComparedCause::kStampsInFuture;
      }
      return std::nullopt;
    case Settling::kUnsettled:
      if (not_compared != nullptr) {
        *not_compared = NotComparedCause::kStampsUnsettled;
      }
      return std::nullopt;
  }
  // Block by block up to the size both had at their open; a short read
  // before it means a file shortened meanwhile.
  int64_t compared = 0;
  while (compared < opened.reference.size) {
    yielder.Yield();
    const size_t n_ref = files.BlockRead(ref, ref_buffer, kCompareBlockSize);
    const size_t n_sweep =
        files.BlockRead(sweep, sweep_buffer, kCompareBlockSize);
    if (n_ref != n_sweep) return std::nullopt;
    if (std::memcmp(ref_buffer, sweep_buffer, n_ref) != 0) return std::nullopt;
    compared += static_cast<int64_t>(n_ref);
    if (n_ref < kCompareBlockSize) break;
  }
  if (compared != opened.reference.size) return std::nullopt;
  // Both ends, and no write in place: each file is, after its last block,
  // what it was at its open (its size among the rest), so the bytes
  // compared were all of each.
  if (!(files.IdentifyOpen(ref) == opened.reference) ||
      !(files.IdentifyOpen(sweep) == opened.sweep)) {
    return std::nullopt;
  }
  return opened;
}

}  // namespace

Settling StampsSettle(FileServices& files, Yielder& yielder,
                      std::span<const OpenedFile> opened) {
  int64_t left = LongestUntilSettled(files, opened);
  if (left == 0) return Settling::kSettled;
  if (left > kLongestSettleWaitNs) return Settling::kInFuture;
  // Waited for once more than the first answer, for the clock's own tick.
  const auto start = std::chrono::steady_clock::now();
  const auto give_up =
      start + std::chrono::nanoseconds(left + kSettleGraceNs);
  while (left > 0) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= give_up) return Settling::kUnsettled;
    if (now - start >= std::chrono::nanoseconds(kQuietWaitNs)) {
      yielder.Yield();
    }
    std::this_thread::sleep_for(
        std::chrono::nanoseconds(std::min(left, kSettleSliceNs)));
    // A file changed meanwhile is given up at once, not after the wait:
    // under a program that keeps writing, each wait would be a whole one.
    for (const OpenedFile& f : opened) {
      if (!(files.IdentifyOpen(f.handle) == f.identity)) {
        return Settling::kUnsettled;
      }
    }
    left = LongestUntilSettled(files, opened);
  }
  // Settled now: the read about to begin is proved by the stamps staying,
  // so they must still be those of the open.
  for (const OpenedFile& f : opened) {
    if (!(files.IdentifyOpen(f.handle) == f.identity)) {
      return Settling::kUnsettled;
    }
  }
  return LongestUntilSettled(files, opened) == 0 ? Settling::kSettled
                                                 : Settling::kUnsettled;
}

std::optional<ComparedPair> CompareFiles(FileServices& files,
                                         Yielder& yielder,
                                         const std::string& reference_path,
                                         const std::string& sweep_path,
                                         ComparedPair* opened,
                                         OneFileUnderTwoPaths one_file,
                                         std::optional<NotComparedCause>*
                                             not_compared) {
  // Declared before the buffers, the sweep file before the reference: on the
  // way out of an error the buffers go first, then the reference file is
  // closed, then the sweep file, each close quiet so that the error on its
  // way wins over a failing one.
  OpenFile sweep(files);
  OpenFile reference(files);
  // Taken per call and released before the files are closed, on every way
  // out; an allocation failure reaches the caller as std::bad_alloc, whose
  // message is the out-of-memory text.
  auto ref_buffer =
      std::make_unique_for_overwrite<unsigned char[]>(kCompareBlockSize);
  auto sweep_buffer =
      std::make_unique_for_overwrite<unsigned char[]>(kCompareBlockSize);
  reference.OpenRead(reference_path);
  sweep.OpenRead(sweep_path);
  const std::optional<ComparedPair> result =
      CompareOpenFiles(files, yielder, reference.handle(), sweep.handle(),
                       ref_buffer.get(), sweep_buffer.get(), opened, one_file,
                       not_compared);
  ref_buffer.reset();
  sweep_buffer.reset();
  CloseBoth(reference, sweep);
  return result;
}

bool FilesIdentical(FileServices& files, Yielder& yielder,
                    const std::string& reference_path,
                    const std::string& sweep_path) {
  return CompareFiles(files, yielder, reference_path, sweep_path).has_value();
}

}  // namespace dupereap
