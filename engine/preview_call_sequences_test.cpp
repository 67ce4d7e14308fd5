// The preview (dos/preview_file_services.h) against the real services, call
// by call, each on its own copy of one tree: sequences of single calls,
// random and a few scripted, for what a sweep of a tree that nothing else
// changes never meets: a file changed between its comparison and its
// erasure, a second reset, a second link of a reset file, the current
// directory of another drive, a folder reached through two drives, paths
// below removed folders, relative paths. Whole sweeps are
// preview_differential_test.cpp.
#include "dos/preview_file_services.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "dos/testing/temp_drives.h"
#include "dos/testing/under_wine.h"
#include "engine/run_messages.h"
#include "engine/testing/random_sweep_cases.h"
#include "engine/testing/sweep_harness.h"
#include "text/sjis_text.h"
#include "engine/preview_differential_fixture.h"

namespace dupereap {
namespace {

using namespace preview_differential_testing;
using testing::IOErrorCodeOf;
using namespace testing::random_sweeps;
using testing::SweepHarness;
using testing::TempDrives;

// ---------------------------------------------------------------------------
// Single calls

// The tree of the call sequences: drive d: is the folder c:\top\A.
const std::vector<std::string> kCallFolders = {
    "top", "top/A", "top/A/SUB", "top/B", "top/B/EMPTY", "top/B/EMPTY/DEEPER"};

// Random files in the folders, two files no reset reaches (for the
// erasures refused after the real erasure's move aside, see RandomCall), and
// a second link of a file of c:\top\A where there is one.
Tree RandomCallTree(std::mt19937& random) {
  Tree tree;
  tree.folders = kCallFolders;
  const std::vector<std::string> names = {"F1.TXT", "F2.TXT", ".hid", "DATA"};
  for (const char* folder : {"top", "top/A", "top/A/SUB", "top/B"}) {
    for (const std::string& name : names) {
      if (!Chance(random, 0.6)) continue;
      const double attr_class = std::uniform_real_distribution<>(0, 1)(random);
      tree.files.push_back(TreeFile{std::string(folder) + "/" + name,
                                    Chance(random, 0.5) ? "same" : "other!",
                                    attr_class < 0.6   ? 0
                                    : attr_class < 0.8 ? faReadOnly
                                    : attr_class < 0.9
                                        ? faHidden
                                        : faSysFile | faReadOnly});
    }
  }
  for (const char* path : {"top/B/FRESH1.DAT", "top/A/SUB/FRESH2.DAT"}) {
    tree.files.push_back(TreeFile{path, "same", 0});
  }
  for (size_t i = 0; i < tree.files.size(); ++i) {
    if (tree.files[i].path.starts_with("top/A/") && Chance(random, 0.7)) {
      TreeFile link = tree.files[i];
      link.path = "top/B/LINK.TXT";
      link.link_of = static_cast<int>(i);
      tree.files.push_back(link);
      break;
    }
  }
  return tree;
}

// A path the calls are made on, and the file of the tree it names, if any,
// for the changes made behind the services' backs.
struct Target {
  std::string path;
  int file = -1;  // index in Tree::files
};

// Letter case changed at random: lookups ignore it.
std::string AnyCase(std::mt19937& random, std::string path) {
  for (char& ch : path) {
    if (Chance(random, 0.3)) {
      if (ch >= 'a' && ch <= 'z') {
        ch = static_cast<char>(ch - 'a' + 'A');
      } else if (ch >= 'A' && ch <= 'Z') {
        ch = static_cast<char>(ch - 'A' + 'a');
      }
    }
  }
  return path;
}

std::vector<Target> CallTargets(const Tree& tree) {
  std::vector<Target> targets;
  auto add = [&](const std::string& relative, int file) {
    targets.push_back({DosPath(relative), file});
    if (relative.starts_with("top/A/")) {  // the same through drive d:
      targets.push_back({DosPath(relative.substr(6)).replace(0, 1, "d"), file});
    }
  };
  for (const std::string& folder : tree.folders) add(folder, -1);
  for (size_t i = 0; i < tree.files.size(); ++i) {
    add(tree.files[i].path, static_cast<int>(i));
  }
  for (const char* other : {"c:\\",
                            "d:\\",
                            "c:",
                            "d:",
                            "\\",
                            "F1.TXT",
                            "A",
                            "..",
                            "..\\B",
                            "SUB\\F2.TXT",
                            ".",
                            "c:\\top\\NOPE",
                            "c:\\top\\A\\F1.TXT\\X",
                            "c:\\nope\\F1.TXT",
                            "e:\\x",
                            "c:\\top\\A\\",
                            "c:\\top\\A\\nul",
                            "c:\\top\\*.TXT",
                            "d:SUB",
                            "c:\\top\\B\\EMPTY\\..\\F1.TXT",
                            "c:\\top\\B\\EMPTY\\DEEPER\\NOTE.TXT"}) {
    targets.push_back({other, -1});
  }
  return targets;
}

// One copy of the tree with its services: the real ones, or the preview
// over them.
struct Side {
  Side(const Tree& tree, bool previewed) {
    Build(drives, tree);
    DriveTable table = drives.Table();
    table['d'] = drives.HostPath('c', "top/A");
    real = testing::MakeHostFileServices(table);
    if (previewed) preview = MakePreview(*real);
    files = preview ? preview.get() : real.get();
  }

  TempDrives drives{"c"};
  std::unique_ptr<FileServices> real;
  std::unique_ptr<FileServices> preview;
  FileServices* files = nullptr;
};

std::string Listing(FileServices& files, const std::string& pattern, int attr) {
  std::ostringstream out;
  SearchRec rec;
  int result = files.FindFirst(pattern, attr, rec);
  out << result;
  for (; result == 0; result = files.FindNext(rec)) {
    out << " " << rec.name << ":" << std::hex << testing::AsSet(rec.attr)
        << std::dec
        << ":" << rec.size;
  }
  files.FindClose(rec);
  return out.str();
}

std::string IdentityText(const std::optional<FileIdentity>& id) {
  return id ? "size " + std::to_string(id->size) : "none";
}

// The paths of `file` and of its other links.
std::vector<std::string> LinksOf(const Tree& tree, const TreeFile& file) {
  const std::string& origin =
      file.link_of < 0 ? file.path : tree.files[file.link_of].path;
  std::vector<std::string> paths;
  for (const TreeFile& f : tree.files) {
    if (f.path == origin ||
        (f.link_of >= 0 && tree.files[f.link_of].path == origin)) {
      paths.push_back(f.path);
    }
  }
  return paths;
}

// Rewrites a file as another program would: the same size, other bytes, a
// modification time of its own, its mode as it was. The sleep puts its
// change time past that of the services' last change, which the kernel's
// coarse clock might otherwise share. The file is written in place, not
// made anew: Windows refuses to make a hidden or system file anew.
void ChangeBehindTheBack(TempDrives& drives, const TreeFile& file,
                         int generation) {
  const fs::path at = drives.FsPath('c', file.path);
  std::error_code ec;
  const fs::perms mode = fs::symlink_status(at, ec).permissions();
  ASSERT_FALSE(ec) << file.path;
  std::this_thread::sleep_for(std::chrono::milliseconds(12));
  fs::permissions(at, mode | fs::perms::owner_write, fs::perm_options::replace);
  std::fstream(at, std::ios::in | std::ios::out | std::ios::binary)
      << std::string(file.bytes.size(),
                     static_cast<char>('A' + generation % 26));
  fs::last_write_time(
      at, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(
              std::chrono::seconds(1000000000 + generation))));
  fs::permissions(at, mode, fs::perm_options::replace);
}

enum class Kind {
  kFindFirst,
  kFileExists,  // and DirectoryExists
  kIdentify,    // and SameFile
  kOpenRead,
  kSetFileAttr,
  kRevertFileAttr,
  kErase,
  // As the sweep erases a duplicate: both identities, perhaps another
  // program's change of a file, perhaps a reset, the checked erasure, and
  // the reset undone where it did not end in one.
  kEraseIfUnchanged,
  kRmDir,
  kChDir,
  kDosPathOfHost,
};

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kFindFirst:
      return "FindFirst";
    case Kind::kFileExists:
      return "FileExists";
    case Kind::kIdentify:
      return "Identify";
    case Kind::kOpenRead:
      return "OpenRead";
    case Kind::kSetFileAttr:
      return "SetFileAttr";
    case Kind::kRevertFileAttr:
      return "RevertFileAttr";
    case Kind::kErase:
      return "Erase";
    case Kind::kEraseIfUnchanged:
      return "EraseIfUnchanged";
    case Kind::kRmDir:
      return "RmDir";
    case Kind::kChDir:
      return "ChDir";
    case Kind::kDosPathOfHost:
      return "DosPathOfHost";
  }
  return "?";
}

// A call to make alike on both sides.
struct Call {
  Kind kind = Kind::kFindFirst;
  // The path called on (a host path below c: for DosPathOfHost).
  std::string a = {};
  // The second path of SameFile; the file kept by EraseIfUnchanged.
  std::string b = {};
  // The attributes searched for or set.
  int attr = 0;
  // EraseIfUnchanged: the reset before the erasure.
  bool reset = false;
  // EraseIfUnchanged: the file another program rewrites after the
  // identities are taken, if any.
  const TreeFile* changed = nullptr;

  std::string Text() const {
    std::ostringstream out;
    out << KindName(kind) << " " << a;
    if (!b.empty()) out << " / " << b;
    if (kind == Kind::kFindFirst || kind == Kind::kSetFileAttr) {
      out << " 0x" << std::hex << attr << std::dec;
    }
    if (reset) out << ", reset";
    if (changed) out << ", " << changed->path << " changed";
    return out.str();
  }
};

// What the call answers on one side; `change` is the change of
// Call::changed on that side's disk, when it is to be made.
std::string Answer(const Call& call, Side& s,
                   const std::function<void()>& change) {
  FileServices& files = *s.files;
  const std::string& a = call.a;
  const std::string& b = call.b;
  switch (call.kind) {
    case Kind::kFindFirst:
      return Listing(files, a, call.attr);
    case Kind::kFileExists:
      return std::to_string(files.FileExists(a)) +
             std::to_string(files.DirectoryExists(a));
    case Kind::kIdentify:
      return IdentityText(files.Identify(a)) + " " +
             std::to_string(files.SameFile(a, b));
    case Kind::kOpenRead: {
      std::string bytes;
      const int code =
          IOErrorCodeOf([&] { bytes = testing::ReadAllThrough(files, a); });
      return std::to_string(code) + " " + bytes;
    }
    case Kind::kSetFileAttr:
      return std::to_string(files.SetFileAttr(a, call.attr));
    case Kind::kRevertFileAttr:
      return std::to_string(files.RevertFileAttr(a));
    case Kind::kErase:
      // The unlink's change time, seen on other links of the file, past
      // that of a reset just before.
      std::this_thread::sleep_for(std::chrono::milliseconds(12));
      return std::to_string(IOErrorCodeOf([&] { files.Erase(a); }));
    case Kind::kEraseIfUnchanged: {
      const FileIdentity expected = files.Identify(a).value_or(FileIdentity{});
      const FileIdentity kept = files.Identify(b).value_or(FileIdentity{});
      if (change) change();
      const int set = call.reset ? files.SetFileAttr(a, faArchive) : 0;
      const int code =
          IOErrorCodeOf([&] { files.EraseIfUnchanged(a, expected, b, kept); });
      const int revert = code != 0 ? files.RevertFileAttr(a) : 0;
      return std::to_string(code) + " set " + std::to_string(set) + " revert " +
             std::to_string(revert);
    }
    case Kind::kRmDir:
      return std::to_string(IOErrorCodeOf([&] { files.RmDir(a); }));
    case Kind::kChDir: {
      const int code = IOErrorCodeOf([&] { files.ChDir(a); });
      return std::to_string(code) + " " + files.CurrentDrive() + " " +
             files.GetDir(0) + " " + files.GetDir('d');
    }
    case Kind::kDosPathOfHost: {
      std::string host = s.drives.HostPath('c', a);
      while (host.ends_with('/') || host.ends_with('\\')) host.pop_back();
      return files.DosPathOfHost(host).value_or("none");
    }
  }
  return "?";
}

bool NoResetReaches(const Tree& tree, const Target& target) {
  return target.file >= 0 &&
         tree.files[target.file].path.find("/FRESH") != std::string::npos;
}

// Draws the calls of a sequence: most on a few targets at a time, so that
// they meet what earlier calls did.
class RandomCalls {
 public:
  RandomCalls(std::mt19937& random, const Tree& tree)
      : random_(random), tree_(tree), targets_(CallTargets(tree)) {
    for (const Target& t : targets_) {
      if (t.file >= 0) files_.push_back(t);
      if (NoResetReaches(tree, t)) fresh_.push_back(t);
    }
  }

  Call Next() {
    if (calls_++ % 25 == 0) {
      focus_.clear();
      for (int k = 0; k < 8; ++k) focus_.push_back(Pick(random_, targets_));
    }
    const Target* p = &Any();
    const Target& q = Any();
    Call call{Kind::kFindFirst, AnyCase(random_, p->path),
              AnyCase(random_, q.path)};
    const std::vector<int> search_attrs = {0, faDirectory,
                                           faHidden | faSysFile | faDirectory,
                                           faAnyFile, faVolumeID};
    const std::vector<int> set_attrs = {0, faArchive, faReadOnly, faHidden,
                                        faHidden | faSysFile};
    switch (std::uniform_int_distribution<int>(0, 14)(random_)) {
      case 0:
        call.a += EndsWithOwnBackslash(call.a) ? "*.*" : "\\*.*";
        [[fallthrough]];
      case 1:
        call.attr = Pick(random_, search_attrs);
        call.b.clear();
        break;
      case 2:
        call.kind = Kind::kFileExists;
        break;
      case 3:
        call.kind = Kind::kIdentify;
        break;
      case 4:
        call.kind = Kind::kOpenRead;
        break;
      case 5:
      case 6:
        call.kind = Kind::kSetFileAttr;
        if (NoResetReaches(tree_, *p)) call.a = "c:\\top\\A\\F1.TXT";
        call.attr = Pick(random_, set_attrs);
        break;
      case 7:
        call.kind = Kind::kRevertFileAttr;
        break;
      case 8:
        call.kind = Kind::kErase;
        break;
      case 9:
      case 10: {
        // A refusal that comes after the real erasure's move aside (the
        // file kept not a file, or changed) leaves the change time of that
        // move on the file, and whether a revert of its reset then takes it
        // for another change depends on whether the kernel's coarse clock
        // moved meanwhile. So either the file kept is a file that stays as
        // it was, or no reset reaches the file erased.
        call.kind = Kind::kEraseIfUnchanged;
        const bool risky_keep = Chance(random_, 0.3);
        if (risky_keep) {
          p = &Pick(random_, fresh_);
          call.a = AnyCase(random_, p->path);
        }
        const Target& keep = risky_keep ? q : Pick(random_, files_);
        call.b = AnyCase(random_, keep.path);
        call.reset =
            !risky_keep && !NoResetReaches(tree_, *p) && Chance(random_, 0.5);
        const Target& changed = risky_keep && Chance(random_, 0.5) ? keep : *p;
        if (changed.file >= 0 && Chance(random_, 0.35)) {
          call.changed = &tree_.files[changed.file];
        }
        break;
      }
      case 11:
        call.kind = Kind::kRmDir;
        break;
      case 12:
      case 13:
        call.kind = Kind::kChDir;
        break;
      case 14: {
        call.kind = Kind::kDosPathOfHost;
        const TreeFile& f = Pick(random_, tree_.files);
        call.a = Chance(random_, 0.5) ? f.path : FolderPart(f.path);
        break;
      }
    }
    if (call.kind != Kind::kIdentify && call.kind != Kind::kEraseIfUnchanged) {
      call.b.clear();
    }
    return call;
  }

 private:
  const Target& Any() {
    return Pick(random_, Chance(random_, 0.75) ? focus_ : targets_);
  }

  std::mt19937& random_;
  const Tree& tree_;
  std::vector<Target> targets_;
  std::vector<Target> files_;  // those that name files
  std::vector<Target> fresh_;  // those of the files no reset reaches
  std::vector<Target> focus_;
  int calls_ = 0;
};

// The first word of each answer the real services gave, by call.
using AnswersSeen = std::map<std::string, std::set<std::string>>;

// Makes the calls `next` gives on both copies of `tree` until it gives
// none, or until the answers part; then the preview's copy must be as it
// was, but for the changes made behind the services' backs.
void RunCalls(const Tree& tree,
              const std::function<std::optional<Call>()>& next,
              AnswersSeen& seen) {
  Side real(tree, false);
  Side preview(tree, true);
  const std::string preview_root = preview.drives.HostPath('c');
  DiskSnapshot expected = SnapshotOf(preview_root);
  std::string history;
  int generation = 0;
  for (std::optional<Call> call = next(); call; call = next()) {
    history += "\n  " + call->Text();
    std::function<void()> change_real, change_preview;
    if (call->changed != nullptr &&
        fs::exists(real.drives.HostPath('c', call->changed->path))) {
      ++generation;
      const TreeFile& changed = *call->changed;
      change_real = [&] {
        ChangeBehindTheBack(real.drives, changed, generation);
      };
      change_preview = [&] {
        ChangeBehindTheBack(preview.drives, changed, generation);
        // The file under each of its names.
        for (const std::string& path : LinksOf(tree, changed)) {
          expected[path] = DescribeEntry(preview.drives.HostPath('c', path));
        }
      };
    }
    const std::string from_real = Answer(*call, real, change_real);
    const std::string from_preview = Answer(*call, preview, change_preview);
    ASSERT_EQ(from_preview, from_real) << "the last of these calls:" << history;
    seen[KindName(call->kind)].insert(from_real.substr(0, from_real.find(' ')));
  }
  EXPECT_EQ(SnapshotOf(preview_root), expected);
}

TEST(PreviewDifferentialTest, RandomCallsAnswerAsTheRealServicesWould) {
  if (testing::WineHidesDotFiles()) GTEST_SKIP() << kDotFilesHidden;
  AnswersSeen seen;
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("sequence " + std::to_string(seed));
    std::mt19937 random(seed);
    const Tree tree = RandomCallTree(random);
    RandomCalls calls(random, tree);
    int left = 100;
    RunCalls(
        tree,
        [&]() -> std::optional<Call> {
          if (left-- == 0) return std::nullopt;
          return calls.Next();
        },
        seen);
  }
  // The sequences reach every refusal the preview decides itself.
  const std::map<std::string, std::set<std::string>> wanted = {
      {"EraseIfUnchanged", {"0", "2", "3", "5"}},
      {"Erase", {"0", "2", "3", "5"}},
      {"RmDir", {"0", "3", "5", "16"}},
      {"ChDir", {"0", "3"}},
      {"SetFileAttr", {"-5", "-3", "-2", "0"}},
  };
  for (const auto& [kind, codes] : wanted) {
    EXPECT_TRUE(std::includes(seen[kind].begin(), seen[kind].end(),
                              codes.begin(), codes.end()))
        << kind << " answered only " << ::testing::PrintToString(seen[kind]);
  }
}

// Orders of calls the random ones meet too seldom to be sure of.
TEST(PreviewDifferentialTest, ScriptedCallsAnswerAsTheRealServicesWould) {
  if (testing::WineHidesDotFiles()) GTEST_SKIP() << kDotFilesHidden;
  Tree tree;
  tree.folders = kCallFolders;
  tree.files = {{"top/A/F1.TXT", "same", faReadOnly},
                {"top/B/F2.TXT", "same", 0},
                {"top/B/LINK.TXT", "same", faReadOnly, 0}};
  const char* f1 = "c:\\top\\A\\F1.TXT";
  const char* f2 = "c:\\top\\B\\F2.TXT";
  const char* link = "c:\\top\\B\\LINK.TXT";
  const char* deeper = "c:\\top\\B\\EMPTY\\DEEPER";
  const struct {
    const char* name;
    std::vector<Call> calls;
  } scripts[] = {
      {"the erasure of a link gives the other link back its attributes",
       {{Kind::kSetFileAttr, f1, "", faArchive},
        {Kind::kFindFirst, link, "", faAnyFile},
        {Kind::kEraseIfUnchanged, f1, f2},
        {Kind::kFindFirst, link, "", faAnyFile},
        {Kind::kRevertFileAttr, link}}},
      {"a plain erasure of a link stamps the other: no revert after it",
       {{Kind::kSetFileAttr, f1, "", faArchive},
        {Kind::kErase, f1},
        {Kind::kRevertFileAttr, link},
        {Kind::kFindFirst, link, "", faAnyFile},
        {Kind::kErase, link}}},
      {"a second reset is undone first",
       {{Kind::kSetFileAttr, link, "", faHidden},
        {Kind::kSetFileAttr, f1, "", faArchive},
        {Kind::kRevertFileAttr, link},
        {Kind::kFindFirst, f1, "", faAnyFile},
        {Kind::kRevertFileAttr, f1},
        {Kind::kFindFirst, f1, "", faAnyFile}}},
      {"below removed folders the path is missing, not the file",
       {{Kind::kRmDir, deeper},
        {Kind::kOpenRead, std::string(deeper) + "\\NOTE.TXT"},
        {Kind::kRmDir, "c:\\top\\B\\EMPTY"},
        {Kind::kOpenRead, deeper},
        {Kind::kOpenRead, std::string(deeper) + "\\NOTE.TXT"},
        {Kind::kFindFirst, std::string(deeper) + "\\*.*", "", faAnyFile},
        {Kind::kChDir, deeper},
        {Kind::kDosPathOfHost, "top/B/EMPTY/DEEPER"},
        {Kind::kFindFirst, "c:\\top\\B\\*.*", "", faAnyFile}}},
      {"a folder's reset keeps it a folder",
       {{Kind::kSetFileAttr, "c:\\top\\B", "", faHidden},
        {Kind::kFileExists, "c:\\top\\B"},
        {Kind::kFindFirst, "c:\\top\\*.*", "", faAnyFile},
        {Kind::kSetFileAttr, "c:\\top\\B", "", faArchive},
        {Kind::kFileExists, "c:\\top\\B"},
        {Kind::kRevertFileAttr, "c:\\top\\B"},
        {Kind::kFindFirst, "c:\\top\\*.*", "", faDirectory}}},
  };
  AnswersSeen seen;
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.name);
    size_t next = 0;
    RunCalls(
        tree,
        [&]() -> std::optional<Call> {
          if (next == script.calls.size()) return std::nullopt;
          return script.calls[next++];
        },
        seen);
  }
}

#ifndef _WIN32
// A socket at `host`, left there when its descriptor closes; false when the
// path is too long for a socket's address.
bool MakeSocket(const std::string& host) {
  sockaddr_un address{};
  if (host.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  host.copy(address.sun_path, host.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address),
                          sizeof address) == 0;
  close(fd);
  return bound;
}
#endif

// A folder whose only file of the view went still holds, on the host, what
// the view leaves out: the real removal fails, and the preview's must too,
// up the folder's parents; what the preview looked at in the folder for it
// reaches no observer set on the preview.
TEST(PreviewDifferentialTest, FolderHoldingWhatTheViewLeavesOutIsNotRemoved) {
#ifdef _WIN32
  GTEST_SKIP() << "links, FIFOs, sockets and names without a DOS form are "
                  "made by POSIX calls";
#else
  Tree tree;
  tree.folders = {"top", "top/B", "top/B/EMPTY"};
  tree.files = {{"top/B/EMPTY/F.TXT", "bytes", 0}};
  const struct Case {
    const char* name;
    // Makes the entry in the folder (its host path) on one side; false
    // where the host cannot have it.
    std::function<bool(const std::string&)> make;
  } cases[] = {
      {"nothing else: removed", [](const std::string&) { return true; }},
      {"a link",
       [](const std::string& folder) {
         fs::create_symlink(folder + "/F.TXT", folder + "/link");
         return true;
       }},
      {"a FIFO",
       [](const std::string& folder) {
         return mkfifo((folder + "/pipe").c_str(), 0644) == 0;
       }},
      {"a socket",
       [](const std::string& folder) { return MakeSocket(folder + "/s"); }},
      {"a name without a DOS form",
       [](const std::string& folder) {
         std::ofstream(folder + "/\xed\x95\x9c") << "x";
         return true;
       }},
      {"a case collision",
       [](const std::string& folder) {
         std::ofstream(folder + "/g.txt") << "x";
         std::ofstream(folder + "/G.TXT") << "y";
         return true;
       }},
      {"a leftover the search would put back",
       [](const std::string& folder) {
         std::ofstream(folder + "/.dupereap-erasing-0123456789abcdef-h.txt")
             << "x";
         return true;
       }},
      {"a leftover of an earlier version's form",
       [](const std::string& folder) {
         std::ofstream(folder + "/.dupereap-0badcafe-h.txt") << "x";
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Side real(tree, false);
    Side preview(tree, true);
    if (!c.make(real.drives.HostPath('c', "top/B/EMPTY")) ||
        !c.make(preview.drives.HostPath('c', "top/B/EMPTY"))) {
      std::cout << "not made here: " << c.name << "\n";
      continue;
    }
    int told = 0;
    preview.files->SetLeftOutObserver([&told](const LeftOutEntry&) { ++told; });
    preview.files->SetPutBackObserver([&told](const PutBackEntry&) { ++told; });
    const bool nothing_else = &c == &cases[0];
    for (Side* s : {&real, &preview}) {
      SCOPED_TRACE(s == &real ? "real" : "preview");
      EXPECT_EQ(
          IOErrorCodeOf([&] { s->files->Erase("c:\\top\\B\\EMPTY\\F.TXT"); }),
          0);
      const int expected = nothing_else ? 0 : dos::kAccessDenied;
      EXPECT_EQ(IOErrorCodeOf([&] { s->files->RmDir("c:\\top\\B\\EMPTY"); }),
                expected);
      EXPECT_EQ(IOErrorCodeOf([&] { s->files->RmDir("c:\\top\\B"); }),
                expected);
      EXPECT_EQ(s->files->DirectoryExists("c:\\top\\B"), !nothing_else);
    }
    EXPECT_EQ(told, 0);
  }
#endif
}


}  // namespace
}  // namespace dupereap
