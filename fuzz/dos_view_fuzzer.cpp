// Fuzzes the DOS view of the disk. Each input builds a small real tree in a
// temporary folder mapped as drive c: (names from the input, some folding
// together, some without a DOS form, links and FIFOs among them), then walks
// and probes it through the file services:
//  - every listed DOS name resolves to exactly the host entry it was listed
//    for, in any letter case, and reads back that entry's own bytes;
//  - no two entries of a folder share a DOS name, and listings are sorted;
//  - entries that must be left out are never listed, found, opened, erased or
//    removed, and neither is anything below a left-out folder;
//  - no path, however many ".." it holds, reaches outside the mapped folders;
//  - an erase or a folder removal touches exactly the entry the path named;
//  - changes made behind the services' back show in the next lookup and
//    listing, also when the folder changed within one timestamp tick.
//
// One concept, one file, in this order: the pieces of host names and the
// entries a tree is made of; the tree's scene (a temporary folder kept
// across inputs); then DosViewCheck, whose run is the order of its
// divisions: building the tree (BuildTree, AddEntry), walking every listed
// folder (Walk, WalkFolder, CheckListedEntry, CheckLeftOut), probing made-up
// and fuzzed paths (MakePath, ProbePath, ProbeFuzzedPaths), changes behind
// the services' back (ChangeBehindTheBack, CheckAfterChange), and erasures
// and folder removals (EraseAndRemove); last, the libFuzzer entry point.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_check.h"
#include "text/cp932.h"
#include "dos/dos_error.h"
#include "dos/file_services.h"
#include "dos/posix/posix_file_services.h"
#include "text/sjis_text.h"

namespace dupereap {
namespace {

// Pieces that host names are made of (UTF-8): letters that fold together,
// double-byte characters that fold together only in their second byte
// (ア 83 41 and ヂ 83 61), a character whose second byte is 0x5C (表), JIS
// forms that take the byte pair of their Windows twin, so that the two
// forms of one name fold together (〜 and ～ 81 60, − and － 81 7C, ¢ and
// ￠ 81 91, — and ― 81 5C, ‖ and ∥ 81 61), names without a CP932 form or
// without a way back (¥ converts but not back, é has none, 0xFF is no
// UTF-8), bytes DOS forbids, dots and the NUL device.
// clang-format off
const char* const kPieces[] = {
    "a", "A", "b", "B", "x.txt", "X.TXT", ".", "..", "~", " ", "nul", "NuL",
    "con",
    "\xE8\xA1\xA8",  // 表 (CP932 95 5C)
    "\xE3\x82\xA2",  // ア (83 41)
    "\xE3\x83\x82",  // ヂ (83 61)
    "\xEF\xBD\xB1",  // ｱ, half width (B1)
    "\xEF\xBD\x9E",  // ～ (81 60)
    "\xE3\x80\x9C",  // 〜: the byte pair of ～, 81 60
    "\xC2\xA5",       // ¥: converts to 5C, which comes back as '\'
    "\xC3\xA9",       // é: no CP932 form
    "\xFF",           // no UTF-8
    "\xE8\xA1",       // cut UTF-8
    "\xE2\x91\xA0",  // ① (87 40)
    "*", "?", ":", "\\", "\"", "<", "|", "\x01", "\x7F",
    "\xEF\xBC\xA1",  // Ａ (82 60)
    "\xEF\xBD\x81",  // ａ (82 81)
    "\xE2\x88\x92",  // −: the byte pair of －, 81 7C
    "\xEF\xBC\x8D",  // －
    "\xC2\xA2",       // ¢: the byte pair of ￠, 81 91
    "\xEF\xBF\xA0",  // ￠
    "\xE2\x80\x94",  // —: the byte pair of ―, 81 5C
    "\xE2\x80\x95",  // ―
    "\xE2\x80\x96",  // ‖: the byte pair of ∥, 81 61, folding with 、 81 41
    "\xE2\x88\xA5",  // ∥
};
// clang-format on
constexpr size_t kPieceCount = sizeof(kPieces) / sizeof(kPieces[0]);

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

bool IsOwnForbidden(std::string_view dos_name) {
  for (size_t i = 0; i < dos_name.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(dos_name[i]);
    if (IsLeadByte(b)) {
      ++i;
      continue;
    }
    if (b < 0x20) return true;
    switch (b) {
      case '\\':
      case '/':
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|':
        return true;
      default:
        break;
    }
  }
  return false;
}

bool HasOwnByte(std::string_view dos_name, unsigned char byte) {
  for (size_t i = 0; i < dos_name.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(dos_name[i]);
    if (IsLeadByte(b)) {
      ++i;
    } else if (b == byte) {
      return true;
    }
  }
  return false;
}

// The JIS forms that Linux writes, each with the Windows twin that its CP932
// byte pair converts back to (glibc's CP932).
const std::pair<std::string_view, std::string_view> kJisTwins[] = {
    {"\xE3\x80\x9C", "\xEF\xBD\x9E"},  // 〜 ～
    {"\xE2\x88\x92", "\xEF\xBC\x8D"},  // − －
    {"\xE2\x80\x94", "\xE2\x80\x95"},  // — ―
    {"\xE2\x80\x96", "\xE2\x88\xA5"},  // ‖ ∥
    {"\xC2\xA2", "\xEF\xBF\xA0"},      // ¢ ￠
    {"\xC2\xA3", "\xEF\xBF\xA1"},      // £ ￡
    {"\xC2\xAC", "\xEF\xBF\xA2"},      // ¬ ￢
};

// The CP932 form of a host name: its JIS forms as their twins, and then the
// whole of it converting to CP932 and back to the very same UTF-8.
std::optional<std::string> DosFormOf(std::string host_name) {
  for (const auto& [jis, twin] : kJisTwins) {
    for (size_t at = host_name.find(jis); at != std::string::npos;
         at = host_name.find(jis, at + twin.size())) {
      host_name.replace(at, jis.size(), twin);
    }
  }
  return Utf8ToCp932(host_name);
}

// The DOS name an entry would have if nothing else kept it out.
const std::optional<std::string>& CandidateName(const Entry& e) {
  return e.dos_name;
}

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
  return remove(path);
}

void RemoveTree(const std::string& path) {
  nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

void WriteFile(const std::string& path, const std::string& content) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return;
  FUZZ_CHECK(write(fd, content.data(), content.size()) ==
             static_cast<ssize_t>(content.size()));
  close(fd);
}

// The fixed part of the scene, made once per process: a base folder holding
// the drive folders and a folder outside every drive.
struct Scene {
  std::string base, c_root, d_root, missing, outside_file;
  std::string d_file_content = "D-drive file";
  std::string secret = "outside every drive";
};

const Scene& TheScene() {
  static Scene* scene = [] {
    auto* s = new Scene;
    const char* tmp = getenv("TMPDIR");
    std::string templ =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/dupereap-dos-view-XXXXXX";
    FUZZ_CHECK(mkdtemp(templ.data()) != nullptr);
    s->base = templ;
    s->c_root = s->base + "/c";
    s->d_root = s->base + "/d";
    s->missing = s->base + "/missing";
    s->outside_file = s->base + "/outside/SECRET.TXT";
    FUZZ_CHECK(mkdir(s->d_root.c_str(), 0755) == 0);
    FUZZ_CHECK(mkdir((s->base + "/outside").c_str(), 0755) == 0);
    // Read-only, so that no erase may take it.
    WriteFile(s->d_root + "/F.TXT", s->d_file_content);
    chmod((s->d_root + "/F.TXT").c_str(), 0444);
    WriteFile(s->outside_file, s->secret);
    // The drive folders go when the fuzzer ends.
    atexit([] { RemoveTree(TheScene().base); });
    return s;
  }();
  return *scene;
}

std::pair<dev_t, ino_t> LstatId(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return {0, 0};
  return {st.st_dev, st.st_ino};
}

class DosViewCheck {
 public:
  explicit DosViewCheck(FuzzedDataProvider& in) : in_(in), scene_(TheScene()) {}

  void Run() {
    BuildTree();
    DriveTable drives{
        {'c', scene_.c_root}, {'d', scene_.d_root}, {'e', scene_.missing}};
    files_ = MakePosixFileServices(drives);
    // Now and then let the folders' stamps age past the racy tick, so that
    // the services trust and reuse their listings.
    if (in_.ConsumeBool()) usleep(3000);
    Walk();
    ProbeFuzzedPaths(4);
    ChangeBehindTheBack();
    CheckAfterChange();
    Walk();
    ProbeFuzzedPaths(4);
    EraseAndRemove();
    Walk();
    files_.reset();
    RemoveTree(scene_.c_root);
  }

 private:
  // --- building the host tree ---

  std::string MakeName() {
    std::string name;
    int pieces = in_.ConsumeIntegralInRange(1, 3);
    for (int i = 0; i < pieces; ++i) {
      uint8_t b = in_.ConsumeIntegral<uint8_t>();
      if (b < kPieceCount) {
        name += kPieces[b];
      } else if (b < 0xC0) {
        name += static_cast<char>('a' + b % 26);
      } else {
        name += static_cast<char>(b);  // raw, mostly not UTF-8
      }
    }
    return name;
  }

  std::string HostDir(int folder) const {
    return folder < 0 ? scene_.c_root : entries_[folder].host_path;
  }

  void BuildTree() {
    RemoveTree(scene_.c_root);
    FUZZ_CHECK(mkdir(scene_.c_root.c_str(), 0755) == 0);
    root_id_ = LstatId(scene_.c_root);
    int count = in_.ConsumeIntegralInRange(0, 20);
    for (int i = 0; i < count && in_.remaining_bytes() > 0; ++i) AddEntry();
  }

  // Each entry as it is made, for reading a finding: DUPEREAP_FUZZ_VERBOSE=1.
  void PrintEntry(size_t i) const {
    static const char* const kKinds[] = {"file", "folder", "link-in",
                                         "link-out", "fifo"};
    const Entry& e = entries_[i];
    std::fprintf(stderr, "#%zu in #%d %s%s name:", i, e.parent,
                 kKinds[static_cast<int>(e.kind)],
                 e.read_only ? " read-only" : "");
    for (unsigned char c : e.host_name) std::fprintf(stderr, " %02X", c);
    std::fprintf(stderr, "\n");
  }

  void AddEntry() {
    std::vector<int> folders{-1};
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].kind == Kind::kFolder && !entries_[i].gone) {
        folders.push_back(static_cast<int>(i));
      }
    }
    Entry e;
    e.parent =
        folders[in_.ConsumeIntegralInRange<size_t>(0, folders.size() - 1)];
    uint8_t kind = in_.ConsumeIntegral<uint8_t>() % 16;
    e.kind = kind < 8     ? Kind::kFile
             : kind < 13  ? Kind::kFolder
             : kind == 13 ? Kind::kLinkInside
             : kind == 14 ? Kind::kLinkOutside
                          : Kind::kFifo;
    e.read_only = e.kind == Kind::kFile && (kind & 1);
    e.host_name = MakeName();
    if (e.host_name == "." || e.host_name == ".." ||
        e.host_name.find('/') != std::string::npos ||
        e.host_name.find('\0') != std::string::npos) {
      return;
    }
    e.host_path = HostDir(e.parent) + "/" + e.host_name;
    e.dos_name = DosFormOf(e.host_name);
    struct stat st;
    if (lstat(e.host_path.c_str(), &st) == 0) return;  // name taken
    switch (e.kind) {
      case Kind::kFile:
        e.content = "file #" + std::to_string(entries_.size()) +
                    std::string(entries_.size() % 5, '.');
        WriteFile(e.host_path, e.content);
        if (e.read_only) chmod(e.host_path.c_str(), 0444);
        break;
      case Kind::kFolder:
        mkdir(e.host_path.c_str(), 0755);
        break;
      // A link that cannot be made is an entry fewer, as a failed mkdir.
      case Kind::kLinkInside: {
        const int made =
            symlink(entries_.empty() ? "." : entries_[0].host_path.c_str(),
                    e.host_path.c_str());
        (void)made;
        break;
      }
      case Kind::kLinkOutside: {
        const int made =
            symlink(scene_.outside_file.c_str(), e.host_path.c_str());
        (void)made;
        break;
      }
      case Kind::kFifo:
        mkfifo(e.host_path.c_str(), 0644);
        break;
    }
    if (lstat(e.host_path.c_str(), &st) != 0) return;
    e.dev = st.st_dev;
    e.ino = st.st_ino;
    entries_.push_back(std::move(e));
    if (getenv("DUPEREAP_FUZZ_VERBOSE")) PrintEntry(entries_.size() - 1);
  }

  // --- what the rules expect ---

  bool IsFileOrFolder(const Entry& e) const {
    return e.kind == Kind::kFile || e.kind == Kind::kFolder;
  }

  Expect Expected(size_t index) const {
    const Entry& e = entries_[index];
    if (!IsFileOrFolder(e)) return Expect::kLeftOut;
    const std::optional<std::string>& name = CandidateName(e);
    if (!name || name->empty() || IsOwnForbidden(*name))
      return Expect::kLeftOut;
    Expect result = Expect::kListed;
    // DEL and the NUL device's name: left out or not, as long as one path
    // names one file.
    if (HasOwnByte(*name, 0x7F) || EqualIgnoringCase(*name, "NUL")) {
      result = Expect::kEither;
    }
    for (size_t j = 0; j < entries_.size(); ++j) {
      const Entry& o = entries_[j];
      if (j == index || o.gone || o.parent != e.parent) continue;
      const std::optional<std::string>& other = CandidateName(o);
      if (!other || !EqualIgnoringCase(*other, *name)) continue;
      // Two files or folders sharing a DOS name are both left out; a link or
      // FIFO of that name may or may not count.
      if (IsFileOrFolder(o)) return Expect::kLeftOut;
      result = Expect::kEither;
    }
    return result;
  }

  // --- walking the view ---

  struct Listed {
    std::string dos_path;
    size_t entry;
  };

  // The file or folder of folder `parent` whose DOS name is `dos_name`,
  // byte for byte: the one a listing of that name stands for. Nothing when
  // none has it, or when two have it (which the view must never list).
  std::optional<size_t> FindListedChild(int parent,
                                        const std::string& dos_name) {
    std::optional<size_t> found;
    for (size_t i = 0; i < entries_.size(); ++i) {
      const Entry& e = entries_[i];
      if (e.gone || e.parent != parent || !IsFileOrFolder(e) ||
          CandidateName(e) != dos_name)
        continue;
      if (found) return std::nullopt;
      found = i;
    }
    return found;
  }

  // The entry of folder `parent` whose host name is `host_name`.
  std::optional<size_t> FindChild(int parent, const std::string& host_name) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (!entries_[i].gone && entries_[i].parent == parent &&
          entries_[i].host_name == host_name) {
        return i;
      }
    }
    return std::nullopt;
  }

  std::pair<dev_t, ino_t> IdOf(const FileIdentity& id) {
    return {static_cast<dev_t>(id.device), static_cast<ino_t>(id.inode)};
  }

  // Search of `pattern`: the records found. The search ends with a negated
  // DOS code; `listing` (a folder of the view searched with "*.*") must end
  // with "no more entries".
  std::vector<SearchRec> Search(const std::string& pattern, int attr,
                                bool listing = false) {
    std::vector<SearchRec> found;
    SearchRec rec;
    int rc = files_->FindFirst(pattern, attr, rec);
    while (rc == 0 && found.size() < 200) {
      found.push_back(rec);
      rc = files_->FindNext(rec);
    }
    FUZZ_CHECK(rc < 0);
    if (listing) FUZZ_CHECK(rc == -dos::kNoMoreFiles);
    files_->FindClose(rec);
    return found;
  }

  std::string ReadAll(const std::string& path) {
    FileHandle h = files_->OpenRead(path);
    std::string data;
    char buffer[64];
    for (int guard = 0; guard < 64 && !files_->Eof(h); ++guard) {
      size_t n = files_->BlockRead(h, buffer, sizeof buffer);
      data.append(buffer, n);
      if (n == 0) break;
    }
    files_->Close(h);
    return data;
  }

  void Walk() {
    if (getenv("DUPEREAP_FUZZ_VERBOSE")) std::fprintf(stderr, "walk\n");
    listed_.clear();
    view_ids_.clear();
    view_folders_.clear();
    view_files_.clear();
    view_ids_.insert(root_id_);
    view_folders_.insert(root_id_);
    auto d_root = LstatId(scene_.d_root);
    auto d_file = LstatId(scene_.d_root + "/F.TXT");
    view_ids_.insert(d_root);
    view_folders_.insert(d_root);
    view_ids_.insert(d_file);
    view_files_[d_file] = scene_.d_file_content;
    WalkFolder(-1, "C:\\");
    // Whatever the walk did not list is out of reach, however it is named.
    // A link or FIFO may give the DOS path of what stands there in the
    // view, never a path that reaches the entry itself.
    for (size_t i = 0; i < entries_.size(); ++i) {
      const Entry& e = entries_[i];
      if (e.gone || view_ids_.count({e.dev, e.ino})) continue;
      std::optional<std::string> dos = files_->DosPathOfHost(e.host_path);
      if (IsFileOrFolder(e)) {
        FUZZ_CHECK(!dos.has_value());
      } else if (dos) {
        std::optional<FileIdentity> got = files_->Identify(*dos);
        FUZZ_CHECK(!got || view_ids_.count(IdOf(*got)));
      }
    }
    FUZZ_CHECK(!files_->DosPathOfHost(scene_.outside_file));
  }

  void WalkFolder(int folder, const std::string& dos_folder) {
    const int mask =
        faReadOnly | faHidden | faSysFile | faDirectory | faArchive;
    std::vector<SearchRec> found = Search(dos_folder + "*.*", mask, true);
    std::vector<std::string> names;
    std::set<size_t> seen;
    for (const SearchRec& rec : found) {
      FUZZ_CHECK(!(rec.attr & faVolumeID));
      if (rec.name == "." || rec.name == "..") {
        FUZZ_CHECK(rec.attr & faDirectory);
        continue;
      }
      // Sorted by bytes, and no two names alike ignoring case.
      if (!names.empty()) FUZZ_CHECK(names.back() < rec.name);
      for (const std::string& n : names) {
        FUZZ_CHECK(!EqualIgnoringCase(n, rec.name));
      }
      names.push_back(rec.name);
      FUZZ_CHECK(!rec.name.empty() && !IsOwnForbidden(rec.name));
      // A DOS name converts to UTF-8, though not always to its entry's host
      // name: a JIS form's name converts to its twin.
      FUZZ_CHECK(Cp932ToUtf8(rec.name).has_value());
      std::optional<size_t> index = FindListedChild(folder, rec.name);
      FUZZ_CHECK(index.has_value());
      FUZZ_CHECK(Expected(*index) != Expect::kLeftOut);
      seen.insert(*index);
      CheckListedEntry(*index, dos_folder + rec.name, rec);
    }
    // Every entry the rules keep is listed; the others are out of reach.
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].gone || entries_[i].parent != folder || seen.count(i))
        continue;
      if (Expected(i) == Expect::kListed && getenv("DUPEREAP_FUZZ_VERBOSE")) {
        std::fprintf(stderr, "#%zu not listed in %s\n", i, dos_folder.c_str());
      }
      FUZZ_CHECK(Expected(i) != Expect::kListed);
      CheckLeftOut(i, dos_folder, found);
    }
  }

  void CheckListedEntry(size_t index, const std::string& dos_path,
                        const SearchRec& rec) {
    const Entry& e = entries_[index];
    const bool is_folder = e.kind == Kind::kFolder;
    FUZZ_CHECK(static_cast<bool>(rec.attr & faDirectory) == is_folder);
    if (!is_folder) {
      FUZZ_CHECK(rec.size == static_cast<int64_t>(e.content.size()));
      FUZZ_CHECK(static_cast<bool>(rec.attr & faReadOnly) == e.read_only);
    }
    std::pair<dev_t, ino_t> id{e.dev, e.ino};
    listed_.push_back({dos_path, index});
    view_ids_.insert(id);
    // The name resolves to this very entry, in any letter case and through
    // its own DOS form of the host path.
    std::string name = dos_path.substr(FolderPart(dos_path).size());
    std::string folder = FolderPart(dos_path);
    for (const std::string& variant :
         {dos_path, folder + UpperCase(name), folder + LowerCase(name),
          LowerCase(dos_path)}) {
      std::optional<FileIdentity> got = files_->Identify(variant);
      FUZZ_CHECK(got.has_value());
      FUZZ_CHECK(IdOf(*got) == id);
    }
    std::optional<std::string> back = files_->DosPathOfHost(e.host_path);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(EqualIgnoringCase(*back, dos_path));
    const bool plain = !(rec.attr & (faHidden | faSysFile));
    if (is_folder) {
      view_folders_.insert(id);
      FUZZ_CHECK(!files_->FileExists(dos_path));
      if (plain) FUZZ_CHECK(files_->DirectoryExists(dos_path));
      if (plain) FUZZ_CHECK(files_->DirectoryExists(dos_path + "\\"));
      WalkFolder(static_cast<int>(index), dos_path + "\\");
    } else {
      view_files_[id] = e.content;
      FUZZ_CHECK(files_->FileExists(dos_path) == plain);
      FUZZ_CHECK(!files_->DirectoryExists(dos_path));
      FUZZ_CHECK(ReadAll(dos_path) == e.content);
    }
  }

  // An entry of a listed folder that the listing left out, or one below a
  // left-out folder: no DOS form of its name reaches it. When its DOS name
  // equals a listed sibling's ignoring case (a link or FIFO beside a file),
  // the path names that sibling.
  void CheckLeftOut(size_t index, const std::string& dos_folder,
                    const std::vector<SearchRec>& siblings) {
    const Entry& e = entries_[index];
    // The host name's bytes read as DOS bytes, and the name's DOS form.
    std::vector<std::string> names{e.host_name};
    auto dos = CandidateName(e);
    if (dos && *dos != e.host_name) names.push_back(*dos);
    for (size_t n = 0; n < names.size(); ++n) {
      const std::string& name = names[n];
      if (name.empty() || EqualIgnoringCase(name, "NUL")) continue;
      std::optional<std::pair<dev_t, ino_t>> twin;
      for (const SearchRec& rec : siblings) {
        if (!EqualIgnoringCase(rec.name, name)) continue;
        if (auto i = FindListedChild(e.parent, rec.name)) {
          twin = {{entries_[*i].dev, entries_[*i].ino}};
        }
      }
      std::string path = dos_folder + name;
      std::optional<FileIdentity> got = files_->Identify(path);
      if (twin) {
        if (got) FUZZ_CHECK(IdOf(*got) == *twin);
        continue;
      }
      // Names holding separators, ':' or wildcards are other paths or
      // patterns; they reach whatever those name, which the probes check.
      if (SplitAtSeparators(name).size() > 1 || HasOwnByte(name, ':') ||
          HasOwnByte(name, '*') || HasOwnByte(name, '?'))
        continue;
      FUZZ_CHECK(!got.has_value());
      FUZZ_CHECK(!files_->FileExists(path));
      FUZZ_CHECK(!files_->DirectoryExists(path));
      bool opened = false;
      try {
        ReadAll(path);
        opened = true;
      } catch (const IOError&) {
      }
      FUZZ_CHECK(!opened);
      // Nothing below a left-out folder is reached either.
      if (e.kind == Kind::kFolder && n + 1 == names.size()) {
        for (size_t j = 0; j < entries_.size(); ++j) {
          if (!entries_[j].gone &&
              entries_[j].parent == static_cast<int>(index))
            CheckLeftOut(j, path + "\\", {});
        }
      }
    }
  }

  // --- fuzzed paths ---

  std::string MakePath() {
    std::string path;
    int tokens = in_.ConsumeIntegralInRange(0, 10);
    for (int i = 0; i < tokens && in_.remaining_bytes() > 0; ++i) {
      uint8_t t = in_.ConsumeIntegral<uint8_t>();
      switch (t % 16) {
        case 0:
          path += "c:";
          break;
        case 1:
          path += "D:";
          break;
        case 2:
          path += "e:";
          break;
        case 3:
          path += "z:";
          break;
        case 4:
        case 5:
          path += "\\";
          break;
        case 6:
          path += "/";
          break;
        case 7:
        case 8:
          path += "..";
          break;
        case 9:
          path += ".";
          break;
        case 10:
          path += (t & 16) ? "*.*" : "?";
          break;
        case 11:
          path += "nul";
          break;
        case 12:
          path += "F.TXT";
          break;
        default: {  // a name of the tree, in some letter case
          if (entries_.empty()) break;
          const Entry& e = entries_[t % entries_.size()];
          std::string name = CandidateName(e).value_or(e.host_name);
          path += (t & 32)   ? UpperCase(name)
                  : (t & 64) ? LowerCase(name)
                             : name;
        }
      }
    }
    return path;
  }

  // What a DOS path reaches must be in the view, whatever the path is.
  void ProbePath(const std::string& path, uint8_t how) {
    if (getenv("DUPEREAP_FUZZ_VERBOSE")) {
      std::fprintf(stderr, "probe %02X:", how);
      for (unsigned char c : path) std::fprintf(stderr, " %02X", c);
      std::fprintf(stderr, " (cwd %s)\n", files_->GetDir(0).c_str());
    }
    std::optional<FileIdentity> got = files_->Identify(path);
    if (got) FUZZ_CHECK(view_ids_.count(IdOf(*got)));
    std::vector<std::string> parts = SplitAtSeparators(path);
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
      joined += (i ? "\\" : "") + parts[i];
    }
    std::string folder = FolderPart(joined);
    // The NUL device, also as "nul\" (a trailing separator is let through).
    std::string trimmed = joined;
    if (EndsWithOwnBackslash(trimmed)) trimmed.pop_back();
    bool nul =
        EqualIgnoringCase(trimmed.substr(FolderPart(trimmed).size()), "NUL");
    // (A pattern is a search; the search below checks what it finds.)
    bool pattern = HasOwnByte(trimmed, '*') || HasOwnByte(trimmed, '?');
    if (files_->FileExists(path) && !pattern) {
      FUZZ_CHECK(nul || (got && view_files_.count(IdOf(*got))));
    }
    if (files_->DirectoryExists(path) && got) {
      FUZZ_CHECK(view_folders_.count(IdOf(*got)));
    }
    try {
      std::string data = ReadAll(path);
      FUZZ_CHECK(data != scene_.secret);
      if (!got) {
        // Only the NUL device opens without naming a file ("nul", "nul\.",
        // ...); it reads nothing, and every file of the tree holds bytes.
        FUZZ_CHECK(data.empty());
      } else {
        FUZZ_CHECK(got && view_files_.count(IdOf(*got)) &&
                   view_files_[IdOf(*got)] == data);
      }
    } catch (const IOError&) {
    }
    // Every entry a search finds is in the view under the found name.
    for (const SearchRec& rec : Search(path, how & faAnyFile)) {
      if (rec.attr & faVolumeID) continue;
      if (rec.name == "." || rec.name == ".." || rec.name == "NUL") continue;
      std::optional<FileIdentity> found = files_->Identify(folder + rec.name);
      FUZZ_CHECK(found && view_ids_.count(IdOf(*found)));
    }
    // Changing directory lands inside the view too.
    if (how & 0x40) {
      try {
        files_->ChDir(path);
        std::string cwd = files_->GetDir(0);
        std::optional<FileIdentity> here = files_->Identify(cwd);
        if (here) {
          FUZZ_CHECK(view_folders_.count(IdOf(*here)));
        } else {
          // A root names no entry of a folder; it must still be a drive root.
          FUZZ_CHECK(cwd.size() == 3 && cwd[1] == ':' && cwd[2] == '\\');
        }
      } catch (const IOError&) {
      }
    }
  }

  void ProbeFuzzedPaths(int count) {
    for (int i = 0; i < count && in_.remaining_bytes() > 0; ++i) {
      uint8_t how = in_.ConsumeIntegral<uint8_t>();
      ProbePath(MakePath(), how);
    }
    // The listed paths with detours through ".." and the other separator.
    for (const Listed& l : listed_) {
      std::vector<std::string> parts = SplitAtSeparators(l.dos_path);
      std::string detour = parts[0] + "\\..\\..";
      for (size_t k = 1; k < parts.size(); ++k) detour += "/" + parts[k];
      std::optional<FileIdentity> got = files_->Identify(detour);
      FUZZ_CHECK(got && IdOf(*got) == std::make_pair(entries_[l.entry].dev,
                                                     entries_[l.entry].ino));
    }
  }

  // --- changes behind the services' back ---

  void ChangeBehindTheBack() {
    int changes = in_.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < changes && in_.remaining_bytes() > 0; ++i) {
      uint8_t what = in_.ConsumeIntegral<uint8_t>();
      if (what % 3 == 0 || entries_.empty()) {
        AddEntry();
        continue;
      }
      Entry& e = entries_[what % entries_.size()];
      if (e.gone || e.kind == Kind::kFolder) continue;
      if (getenv("DUPEREAP_FUZZ_VERBOSE")) {
        std::fprintf(stderr, "change %d of #%zu\n", what % 3,
                     static_cast<size_t>(what % entries_.size()));
      }
      if (what % 3 == 1) {
        if (unlink(e.host_path.c_str()) == 0) e.gone = true;
      } else {
        std::string name = MakeName();
        if (name == "." || name == ".." ||
            name.find('/') != std::string::npos ||
            name.find('\0') != std::string::npos || FindChild(e.parent, name))
          continue;
        std::string to = HostDir(e.parent) + "/" + name;
        if (rename(e.host_path.c_str(), to.c_str()) == 0) {
          e.host_name = name;
          e.host_path = to;
          e.dos_name = DosFormOf(name);
        }
      }
    }
  }

  // Lookups right after the changes, before any search reads the folders
  // again: a reused listing must not hide a change.
  void CheckAfterChange() {
    std::map<size_t, std::string> dos_path_of;
    for (const Listed& l : listed_) dos_path_of[l.entry] = l.dos_path;
    for (size_t i = 0; i < entries_.size(); ++i) {
      const Entry& e = entries_[i];
      if (e.gone) continue;
      std::string folder;
      if (e.parent < 0) {
        folder = "C:\\";
      } else if (dos_path_of.count(e.parent)) {
        folder = dos_path_of[e.parent] + "\\";
      } else {
        continue;
      }
      const std::optional<std::string>& name = CandidateName(e);
      if (!name || name->empty() || SplitAtSeparators(*name).size() > 1 ||
          HasOwnByte(*name, ':') || HasOwnByte(*name, '*') ||
          HasOwnByte(*name, '?') || EqualIgnoringCase(*name, "NUL"))
        continue;
      // A folder on the way that the changes left out takes its whole
      // subtree out of reach.
      Expect expect = Expected(i);
      for (int up = e.parent; up >= 0; up = entries_[up].parent) {
        Expect above = Expected(up);
        if (above == Expect::kLeftOut) {
          expect = Expect::kLeftOut;
          break;
        }
        if (above == Expect::kEither) expect = Expect::kEither;
      }
      std::optional<FileIdentity> got = files_->Identify(folder + *name);
      if (getenv("DUPEREAP_FUZZ_VERBOSE")) {
        std::fprintf(stderr, "after change #%zu %s%s: expect %d, %s\n", i,
                     folder.c_str(), name->c_str(), static_cast<int>(expect),
                     got ? "found" : "not found");
      }
      if (expect == Expect::kListed) {
        FUZZ_CHECK(got && IdOf(*got) == std::make_pair(e.dev, e.ino));
        continue;
      }
      if (expect == Expect::kEither) continue;
      bool twin = false;
      for (size_t j = 0; j < entries_.size(); ++j) {
        if (j == i || entries_[j].gone || entries_[j].parent != e.parent)
          continue;
        const std::optional<std::string>& other = CandidateName(entries_[j]);
        if (other && EqualIgnoringCase(*other, *name) &&
            Expected(j) != Expect::kLeftOut)
          twin = true;
      }
      if (!twin) FUZZ_CHECK(!got.has_value());
    }
  }

  // --- erase and remove directory ---

  // Which entries still exist on the host.
  std::vector<bool> Present() {
    std::vector<bool> present;
    struct stat st;
    for (const Entry& e : entries_) {
      present.push_back(!e.gone && lstat(e.host_path.c_str(), &st) == 0);
    }
    return present;
  }

  void EraseAndRemove() {
    int count = in_.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < count && in_.remaining_bytes() > 0; ++i) {
      uint8_t how = in_.ConsumeIntegral<uint8_t>();
      std::string path;
      if ((how & 1) && !listed_.empty()) {
        path = listed_[how % listed_.size()].dos_path;
      } else {
        path = MakePath();
      }
      bool rmdir = how & 2;
      // A folder's path may end with its own separators ("c:n\"), which
      // name the folder for RmDir while Identify, asked for files, refuses
      // them: the target is told by the path without them.
      std::string named = path;
      while (rmdir && EndsWithOwnBackslash(named) &&
             !(named.size() == 3 && named[1] == ':') && named.size() > 1) {
        named.pop_back();
      }
      std::optional<FileIdentity> target = files_->Identify(named);
      std::vector<bool> before = Present();
      if (getenv("DUPEREAP_FUZZ_VERBOSE")) {
        std::fprintf(stderr, "%s %s\n", (how & 2) ? "rmdir" : "erase",
                     path.c_str());
      }
      bool done = false;
      try {
        if (rmdir) {
          files_->RmDir(path);
        } else {
          files_->Erase(path);
        }
        done = true;
      } catch (const IOError&) {
      }
      std::vector<bool> after = Present();
      size_t removed = 0;
      for (size_t k = 0; k < entries_.size(); ++k) {
        if (before[k] && !after[k]) {
          ++removed;
          // Only the entry the path named, and only when that was allowed.
          FUZZ_CHECK(done && target);
          FUZZ_CHECK(IdOf(*target) ==
                     std::make_pair(entries_[k].dev, entries_[k].ino));
          FUZZ_CHECK(entries_[k].kind == (rmdir ? Kind::kFolder : Kind::kFile));
          FUZZ_CHECK(!entries_[k].read_only);
          entries_[k].gone = true;
        }
      }
      if (done) FUZZ_CHECK(removed == 1 || !target);
      // The drive folders and what lies outside them stay.
      FUZZ_CHECK(LstatId(scene_.outside_file).second != 0);
      FUZZ_CHECK(LstatId(scene_.c_root).second != 0);
      FUZZ_CHECK(LstatId(scene_.d_root + "/F.TXT").second != 0);
      if (done) Walk();  // the views of the changed folder are fresh
    }
  }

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

}  // namespace
}  // namespace dupereap

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  dupereap::DosViewCheck(in).Run();
  return 0;
}
