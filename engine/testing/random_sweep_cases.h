// Random small trees for sweep runs, and the sweep cases built on them:
// for the tests that run one sweep two ways (a preview against the real
// services, workers against none) and demand the same log.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "dos/testing/temp_drives.h"
#include "engine/testing/sweep_harness.h"

namespace dupereap::testing::random_sweeps {

// A file of a tree: its path below the drive's root ('/' between names),
// its bytes and the attributes another program gave it (0: none); or a
// second link of an earlier file, with that file's bytes and attributes.
struct TreeFile {
  std::string path;
  std::string bytes;
  int attr = 0;
  int link_of = -1;  // index of the file linked to
};

// A host entry the DOS view leaves out, which the run never lists but
// which keeps its folder from being removed.
struct UnseenEntry {
  enum class Kind {
    kSymlink,  // to `target`, a file of the tree ('/' path), or nowhere
    kFifo,
    kNoDosName,  // a plain file whose name has no Shift-JIS form
  };
  std::string path;
  Kind kind = Kind::kFifo;
  std::string target;  // kSymlink: the file it leads to ("" dangles)
  std::string bytes;   // kNoDosName: its bytes
};

// A plain file an interrupted erasure left under its temporary name
// (dos/posix/host/erasure_temp_name.h): its path, the temporary name last.
struct LeftoverFile {
  std::string path;
  std::string bytes;
};

struct Tree {
  std::vector<std::string> folders;  // made even where they hold nothing
  std::vector<TreeFile> files;
  std::vector<UnseenEntry> unseen;  // made last
  std::vector<LeftoverFile> leftovers;  // made after the files
};

// The DOS path on drive c: of a path below its root.
std::string DosPath(const std::string& relative);

// Makes the tree on drive c:. The attributes are set through services of
// their own, as another program's, so that the services under test hold no
// reset of them to undo.
void Build(TempDrives& drives, const Tree& tree);

// Where the two sides of a sweep are.
struct Sides {
  std::string reference;  // below the drive's root
  std::string sweep;
};

struct SweepCase {
  Tree tree;
  Sides sides;
  bool force = false;
  bool remove_empty_folders = false;
  bool reference_subfolders = true;
  bool sweep_subfolders = true;
};

template <typename T>
const T& Pick(std::mt19937& random, const std::vector<T>& from) {
  return from[std::uniform_int_distribution<size_t>(0,
                                                    from.size() - 1)(random)];
}

bool Chance(std::mt19937& random, double p);

// Whether `folder` already holds `name`, ignoring letter case.
bool NameTaken(const Tree& tree, const std::string& folder,
               const std::string& name);

// Small trees whose files often share a size, and often their bytes too:
// nested folders, empty files, files past one comparison block, read-only,
// hidden and system files, folders that hold nothing, a second link; laid
// out apart, the reference inside the sweep, the sweep inside the
// reference, or both sides on one folder.
SweepCase RandomSweepCase(std::mt19937& random);

// Adds to the case's tree, where the host has them (not on Windows), a few
// entries the DOS view leaves out: links, FIFOs and names without a DOS
// form, often in the folders an erasure empties. Drawn after
// RandomSweepCase, so that the trees of callers that add none stay as
// they were.
void AddUnseenEntries(std::mt19937& random, SweepCase& c);

// Adds to the case's tree, where the host's erasure leaves them (not on
// Windows), a few files left by interrupted erasures, on either side: with
// their own name free (often a duplicate's bytes), taken, free but for its
// letter case, of an earlier version's form, or itself of the form. Drawn
// after AddUnseenEntries, as that is after RandomSweepCase.
void AddLeftovers(std::mt19937& random, SweepCase& c);

// The case, for a failure message.
std::string Describe(const SweepCase& c);

// Builds the case's tree on the harness's drive c:, sets its options and
// shows its folders.
void Prepare(SweepHarness& h, const SweepCase& c);

}  // namespace dupereap::testing::random_sweeps
