// Content comparison of two files, block by block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/run_events.h"
#include "engine/run_ports.h"
#include "dos/file_services.h"

namespace dupereap {

// Bytes read from each file per pass.
constexpr size_t kCompareBlockSize = 32768;

// An open file and its identity at its open.
struct OpenedFile {
  FileHandle handle;
  FileIdentity identity;
};

// The longest the stamps of a file are waited for: FAT's 2 s granularity
// and some clock ticks to spare. Stamps that need longer lie in the future
// (a clock set back, a file stamped ahead): such a file is not read.
constexpr int64_t kLongestSettleWaitNs = 2200000000LL;

// What became of the wait for stamps to settle.
enum class Settling {
  kSettled,    // settled: a read begun now is proved by the stamps staying
  kInFuture,   // a stamp needs longer than kLongestSettleWaitNs: not waited
  kUnsettled,  // not settled within the wait, or a file changed during it
};

// Whether a read of `opened` begun now may be proved by its stamps staying:
// kSettled once the stamps of each have settled (FileServices::
// NanosecondsUntilSettled) and each is still as at its open. Files not yet
// settled are waited for together, with a yield every few milliseconds of
// the wait; time runs on for every file, so files copied together cost one
// wait in all, the first one. kInFuture when the stamps need longer than
// kLongestSettleWaitNs; kUnsettled when they do not settle then, or when a
// file changed meanwhile. Empty files are never waited for: no write keeps
// their bytes and their size. Raises what the file services and the yields
// raise.
Settling StampsSettle(FileServices& files, Yielder& yielder,
                      std::span<const OpenedFile> opened);

// What the files hold, as a comparison proves it: both are read to their
// ends together, block by block, and are the same when every block agrees,
// both ends come at once after exactly the bytes each file had at its open,
// and neither file changed from its open to its last block (size,
// modification and change time, device and inode). Anything else (another
// program writing, truncating or replacing either file meanwhile) makes the
// pair "not the same", as different bytes would. The first block is read
// only once both files' stamps have settled (StampsSettle), so that a
// write in place that the stamps cannot show (one in the tick of the
// file's last change) cannot happen after the read began: a pair whose
// stamps do not settle is "not the same", and not compared: with
// `not_compared`, its cause is told there (left empty for every other
// answer).
//
// Sizes are compared before any read; then one yield before each pair of
// block reads while fewer bytes than that size were compared, so two empty
// files are compared without a yield. The first difference ends it. The
// ends are proved by the sizes: all the bytes each had at its open were
// read, and each still has that size after its last block. Errors of the file services pass
// through after the buffers are released and the opened files closed.
//
// What a comparison does with one host file reached by both paths (the
// same device and inode at both opens): compare it with itself, or pass it
// by unread as "not the same", which is what the run does with such a pair
// (erasing it against itself would lose its only copy).
enum class OneFileUnderTwoPaths { kCompared, kPassedBy };

// The pair's identities as proved, or nothing when the files differ (or are
// one file passed by). With `opened`, also the identities both files had at
// their open, whatever the answer (left as it was when an open fails).
std::optional<ComparedPair> CompareFiles(
    FileServices& files, Yielder& yielder, const std::string& reference_path,
    const std::string& sweep_path, ComparedPair* opened = nullptr,
    OneFileUnderTwoPaths one_file = OneFileUnderTwoPaths::kCompared,
    std::optional<NotComparedCause>* not_compared = nullptr);

// True when CompareFiles proves the two the same.
bool FilesIdentical(FileServices& files, Yielder& yielder,
                    const std::string& reference_path,
                    const std::string& sweep_path);

}  // namespace dupereap
