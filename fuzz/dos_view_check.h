// The check the DOS view's fuzz target runs on each input
// (fuzz/dos_view_fuzzer.cpp). Each input builds a small real tree in a
// temporary folder mapped as drive c: (names from the input, some folding
// together, some without a DOS form, links and FIFOs among them), then walks
// and probes it through the file services (what must hold: see
// dos_view_fuzzer.cpp).
//
// The rooms, in the order of a run: the pieces of host names and the tree's
// scene (dos_view_fuzz_scene.cpp); building the tree and what the rules
// expect of each entry (dos_view_check_tree.cpp); walking every listed
// folder (dos_view_check_walk.cpp); probing made-up and fuzzed paths,
// changes behind the services' back, erasures and folder removals
// (dos_view_check_probes.cpp).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "dos/file_services.h"

namespace dupereap::dos_view_fuzz {

enum class Kind { kFile, kFolder, kLinkInside, kLinkOutside, kFifo };

// What the rules say of an entry's place in the DOS view.
enum class Expect { kListed, kLeftOut, kEither };

struct Entry {
  int parent;  // index of the parent folder entry, -1: drive root
  Kind kind;
  std::string host_name;                // UTF-8, as created
  std::optional<std::string> dos_name;  // its CP932 form, if it has one
  std::string host_path;
  std::string content;  // a file's unique bytes
  bool read_only = false;
  bool gone = false;  // removed by the services or behind their back
  dev_t dev = 0;
  ino_t ino = 0;
};

// The fixed part of the scene, made once per process: a base folder holding
// the drive folders and a folder outside every drive.
struct Scene {
  std::string base, c_root, d_root, missing, outside_file;
  std::string d_file_content = "D-drive file";
  std::string secret = "outside every drive";
};

// Pieces that host names are made of (UTF-8): letters that fold together,
// double-byte characters that fold together only in their second byte
// (ア 83 41 and ヂ 83 61), a character whose second byte is 0x5C (表), JIS
// forms that take the byte pair of their Windows twin, so that the two
// forms of one name fold together (〜 and ～ 81 60, − and － 81 7C, ¢ and
// ￠ 81 91, — and ― 81 5C, ‖ and ∥ 81 61), names without a CP932 form or
// without a way back (¥ converts but not back, é has none, 0xFF is no
// UTF-8), bytes DOS forbids, dots and the NUL device.
extern const char* const kPieces[];
extern const size_t kPieceCount;

// Whether a DOS name holds, as a byte of its own (not a double-byte
// character's second byte), a control byte or one DOS forbids in names.
bool IsOwnForbidden(std::string_view dos_name);

// Whether `byte` stands in a DOS name on its own, not as a double-byte
// character's second byte.
bool HasOwnByte(std::string_view dos_name, unsigned char byte);

// The CP932 form of a host name: its JIS forms as their twins, and then the
// whole of it converting to CP932 and back to the very same UTF-8.
std::optional<std::string> DosFormOf(std::string host_name);

// The DOS name an entry would have if nothing else kept it out.
const std::optional<std::string>& CandidateName(const Entry& e);

// The tree at `path` removed, links and all (never followed).
void RemoveTree(const std::string& path);

// A file made at `path` with `content`.
void WriteFile(const std::string& path, const std::string& content);

// The scene, made at the first call and removed when the process ends.
const Scene& TheScene();

// The device and inode of the entry at `path` itself, {0, 0} when none.
std::pair<dev_t, ino_t> LstatId(const std::string& path);

class DosViewCheck {
 public:
  explicit DosViewCheck(FuzzedDataProvider& in) : in_(in), scene_(TheScene()) {}

  void Run();

 private:
  // --- building the host tree ---

  std::string MakeName();

  std::string HostDir(int folder) const;

  void BuildTree();

  // Each entry as it is made, for reading a finding: DUPEREAP_FUZZ_VERBOSE=1.
  void PrintEntry(size_t i) const;

  void AddEntry();

  // --- what the rules expect ---

  bool IsFileOrFolder(const Entry& e) const;

  Expect Expected(size_t index) const;

  // --- walking the view ---

  struct Listed {
    std::string dos_path;
    size_t entry;
  };

  // The file or folder of folder `parent` whose DOS name is `dos_name`,
  // byte for byte: the one a listing of that name stands for. Nothing when
  // none has it, or when two have it (which the view must never list).
  std::optional<size_t> FindListedChild(int parent,
                                        const std::string& dos_name);

  // The entry of folder `parent` whose host name is `host_name`.
  std::optional<size_t> FindChild(int parent, const std::string& host_name);

  std::pair<dev_t, ino_t> IdOf(const FileIdentity& id);

  // Search of `pattern`: the records found. The search ends with a negated
  // DOS code; `listing` (a folder of the view searched with "*.*") must end
  // with "no more entries".
  std::vector<SearchRec> Search(const std::string& pattern, int attr,
                                bool listing = false);

  std::string ReadAll(const std::string& path);

  void Walk();

  void WalkFolder(int folder, const std::string& dos_folder);

  void CheckListedEntry(size_t index, const std::string& dos_path,
                        const SearchRec& rec);

  // An entry of a listed folder that the listing left out, or one below a
  // left-out folder: no DOS form of its name reaches it. When its DOS name
  // equals a listed sibling's ignoring case (a link or FIFO beside a file),
  // the path names that sibling.
  void CheckLeftOut(size_t index, const std::string& dos_folder,
                    const std::vector<SearchRec>& siblings);

  // --- fuzzed paths ---

  std::string MakePath();

  // What a DOS path reaches must be in the view, whatever the path is.
  void ProbePath(const std::string& path, uint8_t how);

  void ProbeFuzzedPaths(int count);

  // --- changes behind the services' back ---

  void ChangeBehindTheBack();

  // Lookups right after the changes, before any search reads the folders
  // again: a reused listing must not hide a change.
  void CheckAfterChange();

  // --- erase and remove directory ---

  // Which entries still exist on the host.
  std::vector<bool> Present();

  void EraseAndRemove();

  FuzzedDataProvider& in_;
  const Scene& scene_;
  std::vector<Entry> entries_;
  std::unique_ptr<FileServices> files_;
  std::pair<dev_t, ino_t> root_id_;
  std::vector<Listed> listed_;
  std::set<std::pair<dev_t, ino_t>> view_ids_;
  std::set<std::pair<dev_t, ino_t>> view_folders_;
  std::map<std::pair<dev_t, ino_t>, std::string> view_files_;
};

}  // namespace dupereap::dos_view_fuzz
