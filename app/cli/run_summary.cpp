/*
 * Builds the English lines that tell a run's outcome, as strings for the caller to write. The long
 * function appends one line per topic to a single text, taking its counts from the run's totals
 * and from the tallies and lists passed in. Some lines come in every summary, others only when
 * their count is above zero, and the lines that name single entries come last. Small helpers turn
 * causes and codes into words, once for the counted clauses and once for the named lines, so a new
 * cause needs words in both.
 */
#include "app/cli/run_summary.h"

#include "app/cli/count_text.h"
#include "app/cli/escaped_host_path.h"
#include "text/cp932.h"

#include <algorithm>
#include <utility>

#include "dos/dos_error.h"

namespace dupereap::cli {

namespace {

// How the summary counts the entries left out for a cause.
std::string LeftOutCountText(LeftOutCause cause, int64_t n) {
  // There is no default case: a value that matches no case falls through to the bare number below,
  // so the count is still told.
  switch (cause) {
    case LeftOutCause::kNoShiftJisForm:
      return Grouped(n) + " without a Shift-JIS form";
    case LeftOutCause::kForbiddenName:
      return Grouped(n) + " with a name DOS forbids";
    case LeftOutCause::kCaseCollision:
      // Only the noun changes with the number here: 1 gives "1 in a case collision", 2 gives "2 in
      // case collisions".
      return Grouped(n) +
             (n == 1 ? " in a case collision" : " in case collisions");
    case LeftOutCause::kNotFileOrFolder:
      return Counted(n, "link, FIFO, socket or device",
                     "links, FIFOs, sockets or devices");
    case LeftOutCause::kPseudoFileSystem:
      return Counted(n, "pseudo file system mount point",
                     "pseudo file system mount points");
    case LeftOutCause::kInterruptedErasure:  // on a line of its own
      return Grouped(n) + " not put back";
    case LeftOutCause::kTrashFolder:
      return Counted(n, "trash folder", "trash folders");
  }
  return Grouped(n);
}

// The cause as a line of the entry list names it.
const char* LeftOutCauseText(LeftOutCause cause) {
  switch (cause) {
    case LeftOutCause::kNoShiftJisForm:
      return "no Shift-JIS form";
    case LeftOutCause::kForbiddenName:
      return "a name DOS forbids";
    case LeftOutCause::kCaseCollision:
      return "case collision";
    case LeftOutCause::kNotFileOrFolder:
      return "link, FIFO, socket or device";
    case LeftOutCause::kPseudoFileSystem:
      return "pseudo file system";
    case LeftOutCause::kInterruptedErasure:
      return "left by an interrupted erasure";
    case LeftOutCause::kTrashFolder:
      return "trash folder";
  }
  // Reached only by a value that none of the cases names; the line still gets words.
  return "unknown";
}

// The cause as a line of the list of pairs not compared names it.
const char* NotComparedCauseText(NotComparedCause cause) {
  switch (cause) {
    case NotComparedCause::kStampsInFuture:
      return "time stamps in the future";
    case NotComparedCause::kStampsUnsettled:
      return "time stamps not settled";
  }
  // A cause without a case here is worded like kStampsUnsettled, which is also the default of
  // NotComparedPair::cause.
  return "time stamps not settled";
}

// A file of a pair not compared as its line names it: by its host path,
// else by its DOS path, as the log shows it.
std::string PairFileText(const std::optional<std::string>& host_path,
                         const std::string& dos_path) {
  // The two paths differ in encoding, so each has its own conversion: the host path is escaped,
  // while the DOS path is Shift-JIS and must become UTF-8 first.
  if (host_path) return EscapedHostPath(*host_path);
  return ToUtf8ForDisplay(dos_path);
}

// The order here is the order of the clauses in the summary's line. kInterruptedErasure is absent
// because the total of that line leaves it out as well. A cause missing from this array would
// still be counted in the total but never be named.
constexpr LeftOutCause kLeftOutCauses[] = {
    LeftOutCause::kNoShiftJisForm, LeftOutCause::kForbiddenName,
    LeftOutCause::kCaseCollision, LeftOutCause::kNotFileOrFolder,
    LeftOutCause::kPseudoFileSystem, LeftOutCause::kTrashFolder};

}  // namespace

std::string PutBackLineText(const PutBackEntry& entry) {
  // The std::string around the first literal makes every + a string concatenation; two bare
  // literals could not be added.
  return std::string("dupereap-cli: ") +
         (entry.done ? "put back " : "would put back ") +
         EscapedHostPath(entry.host_path) +
         " (left by an interrupted erasure)\n";
}

std::string NotReadCauseText(int dos_code) {
  switch (dos_code) {
    case dos::kFileNotFound:
      return "file not found";
    case dos::kPathNotFound:
      return "path not found";
    case dos::kTooManyOpenFiles:
      return "too many open files";
    case dos::kAccessDenied:
      return "access denied";
    case dos::kNotReady:
      return "drive not ready";
    case dos::kHostNameTooLong:
      return "name too long";
  }
  // A code without words of its own is told by its number, so two different unknown codes stay
  // apart in the summary.
  return "I/O error " + std::to_string(dos_code);
}

std::string LeftAsideLineText(const LeftAsideFile& file) {
  return "dupereap-cli: left under a temporary name (its move back "
         "failed): " +
         EscapedHostPath(file.temp_host_path) +
         " (its own name: " + EscapedHostPath(file.host_path) + ")\n";
}

std::string RunSummaryText(int64_t reference_files, int64_t sweep_files,
                           const RunTotals& totals,
                           const LeftOutTally& left_out, bool each_left_out,
                           ErasureMode mode, const PutBackTally& put_back,
                           const std::vector<FolderNotReadEntry>& not_read,
                           const std::vector<NotComparedPair>& not_compared) {
  const std::string kPrefix = "dupereap-cli: ";
  std::string text =
      kPrefix + "listed " +
      Counted(reference_files, "reference file", "reference files") + " and " +
      Counted(sweep_files, "sweep file", "sweep files") + "\n";
  // What became of the duplicates: erased, moved to the trash (their bytes
  // are freed once the trash is emptied), or only previewed.
  const int64_t duplicates = totals.erased;
  const int64_t failed = totals.erase_failures;
  const int64_t folders = totals.folders_removed;
  // The same totals serve all three modes and only the words differ. In a preview they stand for
  // what a real run would do, hence "would" in each clause.
  switch (mode) {
    case ErasureMode::kErase:
      text += kPrefix + "erased " +
              Counted(duplicates, "duplicate", "duplicates") + ", " +
              BytesText(totals.bytes_freed, "freed") + "; " +
              Counted(failed, "erasure", "erasures") + " failed; " +
              Counted(folders, "folder", "folders") + " removed\n";
      break;
    case ErasureMode::kTrash:
      text += kPrefix + "moved " +
              Counted(duplicates, "duplicate", "duplicates") +
              " to the trash, " + BytesText(totals.bytes_freed, "in all") +
              "; " + Counted(failed, "move", "moves") + " failed; " +
              Counted(folders, "folder", "folders") + " removed\n";
      break;
    case ErasureMode::kPreview:
      text += kPrefix + "dry run: would erase " +
              Counted(duplicates, "duplicate", "duplicates") + ", " +
              BytesText(totals.bytes_freed, "to free") + "; " +
              Counted(failed, "erasure", "erasures") + " would fail; " +
              Counted(folders, "folder", "folders") +
              " would be removed; nothing was changed\n";
      break;
  }
  // Why the duplicates that stayed were not erased, by cause.
  if (failed > 0) {
    const bool moves = mode == ErasureMode::kTrash;
    text += kPrefix +
            Counted(failed, moves ? "move" : "erasure",
                    moves ? "moves" : "erasures") +
            (mode == ErasureMode::kPreview ? " would fail" : " failed");
    // The separator starts as a colon and turns into a semicolon once a clause is written, and a
    // zero count touches neither. With 3 failures, of which 1 needs force, 0 were refused and 2
    // changed, the line reads "3 erasures failed: 1 needs --force; 2 changed during the run".
    const char* cause_separator = ": ";
    const auto cause = [&](int64_t n, const char* one, const char* many) {
      if (n == 0) return;
      text += cause_separator + Grouped(n) + (n == 1 ? one : many);
      cause_separator = "; ";
    };
    cause(totals.failures_needing_force, " needs --force", " need --force");
    cause(totals.failures_refused, " refused by the system",
          " refused by the system");
    cause(totals.failures_changed, " changed during the run",
          " changed during the run");
    text += "\n";
  }
  // The leftovers of interrupted erasures have a line of their own.
  const int64_t not_put_back =
      left_out.Count(LeftOutCause::kInterruptedErasure);
  // Entries() holds the leftovers too, so they are taken off here: 8 entries with 1 leftover not
  // put back give "7 entries".
  const int64_t left_out_count =
      static_cast<int64_t>(left_out.Entries().size()) - not_put_back;
  text += kPrefix + Counted(left_out_count, "entry", "entries") +
          " left out of the DOS view";
  const char* separator = ": ";
  // With nothing left out no clause is added, and the line ends after "0 entries left out of the
  // DOS view".
  for (const LeftOutCause cause : kLeftOutCauses) {
    const int64_t n = left_out.Count(cause);
    if (n == 0) continue;
    text += separator + LeftOutCountText(cause, n);
    separator = "; ";
  }
  text += "\n";
  // The folders not read, by cause in the order first met.
  if (!not_read.empty()) {
    const int64_t n = static_cast<int64_t>(not_read.size());
    text += kPrefix + Counted(n, "folder", "folders") + " could not be read, " +
            (n == 1 ? "its" : "their") + " files not listed";
    // A vector searched in sequence keeps the causes in the order first met, which a map sorted by
    // code would not. Folders that failed with access denied, too many open files and access
    // denied again give "2 access denied; 1 too many open files".
    std::vector<std::pair<int, int64_t>> causes;
    for (const FolderNotReadEntry& f : not_read) {
      auto it = std::find_if(causes.begin(), causes.end(), [&](const auto& c) {
        return c.first == f.dos_code;
      });
      if (it == causes.end()) {
        causes.emplace_back(f.dos_code, 1);
      } else {
        ++it->second;
      }
    }
    // The variable still holds what the line of entries left out gave it, so it must be set back
    // to the colon before the first clause.
    separator = ": ";
    for (const auto& [code, count] : causes) {
      text += separator + Grouped(count) + " " + NotReadCauseText(code);
      separator = "; ";
    }
    text += "\n";
  }
  // Pairs whose stamps did not settle: whether they are duplicates is not
  // known.
  if (totals.pairs_not_compared > 0) {
    // The number comes from the totals, not from the size of `not_compared`: a caller may pass an
    // empty list and still get this count.
    text += kPrefix + Counted(totals.pairs_not_compared, "pair", "pairs") +
            " not compared: their time stamps did not settle";
    if (totals.not_compared_in_future > 0) {
      text += " (" + Grouped(totals.not_compared_in_future) +
              " in the future)";
    }
    text += "\n";
  }
  // Both outcomes are added for the head of the line: 2 put back and 1 not give "3 files left by
  // interrupted erasures: 2 put back; 1 not put back". A part that is zero gets no clause.
  const int64_t leftovers = put_back.Count() + not_put_back;
  if (leftovers > 0) {
    text += kPrefix +
            (leftovers == 1 ? "1 file left by an interrupted erasure"
                            : Grouped(leftovers) +
                                  " files left by interrupted erasures");
    separator = ": ";
    if (put_back.Count() > 0) {
      text += separator + Grouped(put_back.Count()) +
              (mode == ErasureMode::kPreview ? " would be put back"
                                               : " put back");
      separator = "; ";
    }
    if (not_put_back > 0) {
      text += separator +
              LeftOutCountText(LeftOutCause::kInterruptedErasure, not_put_back);
    }
    text += "\n";
  }
  // A leftover not put back is named whatever the verbosity: it may be the
  // only copy of a file, under a hidden name no file manager shows.
  for (const auto& [path, cause] : left_out.Entries()) {
    if (cause != LeftOutCause::kInterruptedErasure) continue;
    text += kPrefix + "not put back (" + LeftOutCauseText(cause) +
            "): " + EscapedHostPath(path) + "\n";
  }
  if (each_left_out) {
    for (const auto& [path, cause] : left_out.Entries()) {
      // These were already named by the loop above, which runs with or without `each_left_out`;
      // without this test they would appear twice.
      if (cause == LeftOutCause::kInterruptedErasure) continue;
      text += kPrefix + "left out (" + LeftOutCauseText(cause) +
              "): " + EscapedHostPath(path) + "\n";
    }
    for (const FolderNotReadEntry& f : not_read) {
      text += kPrefix + "not read (" + NotReadCauseText(f.dos_code) +
              "): " + EscapedHostPath(f.path) + "\n";
    }
    // Names just the pairs in the list, in its order, so the number of these lines matches the
    // count above only if the caller passed every pair.
    for (const NotComparedPair& pair : not_compared) {
      text += kPrefix + "not compared (" + NotComparedCauseText(pair.cause) +
              "): " + PairFileText(pair.sweep_host_path, pair.sweep_path) +
              ", against " +
              PairFileText(pair.reference_host_path, pair.reference_path) +
              "\n";
    }
  }
  return text;
}

}  // namespace dupereap::cli
