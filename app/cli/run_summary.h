// What the tool tells on standard error of a run's outcome, in English
// whatever the locale: a line as each leftover of an interrupted erasure is
// put back, and the summary that ends the run. A caller reads the log for
// what was done to each file; these lines are for the person at the
// terminal, counts and causes at a glance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/cli/pair_tally.h"
#include "app/cli/scan_tallies.h"
#include "dos/file_services.h"
#include "engine/run_events.h"
#include "engine/run_totals.h"

namespace dupereap::cli {

// The line told on standard error as a file is put back (or would be):
//
//   dupereap-cli: put back /home/user/b.txt (left by an interrupted erasure)
//   dupereap-cli: would put back /home/user/b.txt (left by an interrupted
//   erasure)
std::string PutBackLineText(const PutBackEntry& entry);

// The line told on standard error, at a run's end, of each file the run
// left under a temporary name because its move back failed (told with or
// without --verbose, and with --quiet: the file is not where it was):
//
//   dupereap-cli: left under a temporary name (its move back failed):
//   /home/user/.dupereap-erasing-0123456789abcdef-b.txt (its own name:
//   /home/user/b.txt)
std::string LeftAsideLineText(const LeftAsideFile& file);

// The summary of a run for standard error, three or four lines in English:
//
//   dupereap-cli: listed 1,200 reference files and 800 sweep files
//   dupereap-cli: erased 312 duplicates, 1.4 GB freed (1,412,345,678
//   bytes); 2 erasures failed; 5 folders removed
//   dupereap-cli: 3 erasures failed: 1 needs --force; 1 refused by the
//   system; 1 changed during the run
//   dupereap-cli: 7 entries left out of the DOS view: 3 without a Shift-JIS
//   form; 1 with a name DOS forbids; 2 in case collisions; 1 link, FIFO,
//   socket or device
//
// (each line unbroken; a cause none was left out for, or no erasure failed
// for, is not named; the line of failures only when some failed). A
// fourth line comes only when the scans met files left by interrupted
// erasures (not counted in the third):
//
//   dupereap-cli: 3 files left by interrupted erasures: 2 put back; 1 not
//   put back
//
// ("would be put back" in a dry run). A line tells the pairs of one size
// that were not compared, when there were some (after the line of entries
// left out; the clause in parentheses only when some were in the future):
//
//   dupereap-cli: 2 pairs not compared: their time stamps did not settle
//   (1 in the future)
//
// With `each_left_out`, one line
// follows per entry left out, by its host path, and one per file not put
// back, by its temporary path:
//
//   dupereap-cli: left out (no Shift-JIS form): /home/user/café
//   dupereap-cli: not put back (left by an interrupted erasure):
//   /home/user/.dupereap-erasing-0123456789abcdef-b.txt
//
// When the scans could not read some folders, a line counts them, by
// cause, after the entries left out (their files were not listed, so
// neither compared nor erased):
//
//   dupereap-cli: 2 folders could not be read, their files not listed:
//   1 access denied; 1 too many open files
//
// and with `each_left_out` a line names each, by its host path (its DOS
// path where none is known):
//
//   dupereap-cli: not read (access denied): /home/user/private
//
// With `each_left_out`, one line also follows per pair of `not_compared`,
// by the sweep file's host path, then the reference file's (their DOS
// paths, as the log shows them, where no host path is known):
//
//   dupereap-cli: not compared (time stamps in the future):
//   /home/user/sweep/a.txt, against /home/user/ref/a.txt
//   dupereap-cli: not compared (time stamps not settled):
//   /home/user/sweep/b.txt, against /home/user/ref/b.txt
//
// Every line ends with a newline.
struct FolderNotReadEntry {
  std::string path;  // host path (UTF-8 as far as the host's is), or DOS
  int dos_code = 0;
};
// `mode`: how the run disposed of its duplicates, for the summary's words.
std::string RunSummaryText(
    int64_t reference_files, int64_t sweep_files, const RunTotals& totals,
    const LeftOutTally& left_out, bool each_left_out,
    ErasureMode mode = ErasureMode::kErase,
    const PutBackTally& put_back = PutBackTally(),
    const std::vector<FolderNotReadEntry>& not_read = {},
    const std::vector<NotComparedPair>& not_compared = {});

// The cause of a folder not read, in the summary's words ("access denied"
// for DOS code 5...).
std::string NotReadCauseText(int dos_code);

}  // namespace dupereap::cli
