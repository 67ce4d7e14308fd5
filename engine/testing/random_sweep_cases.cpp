/*
 * Makes random folder trees with run options for tests of the sweep, writes them to temporary
 * drives and describes them in text. RandomSweepCase fills a SweepCase first; AddUnseenEntries and
 * AddLeftovers can then extend its tree, since both pick from the folders and files already in it.
 * Up to there a case is plain data: the disk is touched once Prepare hands the tree to Build,
 * before it sets the harness's options and folders. Random choices come from the caller's
 * generator, so the same starting state and order of calls repeat a case under the same standard
 * library.
 */
#include "engine/testing/random_sweep_cases.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "text/sjis_text.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace dupereap::testing::random_sweeps {

namespace fs = std::filesystem;

// Tree paths are relative and use '/'. Replacing byte by byte cannot split a Shift-JIS character,
// as '/' is below the range of second bytes. Thus "top/ref" becomes "c:\top\ref".
std::string DosPath(const std::string& relative) {
  std::string path = "c:\\" + relative;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

namespace {

void MakeUnseen(TempDrives& drives, const UnseenEntry& u) {
#ifdef _WIN32
  (void)drives;
  throw std::runtime_error("no entry left out of the view is made here: " +
                           u.path);
#else
  const std::string host = drives.HostPath('c', u.path);
  switch (u.kind) {
    case UnseenEntry::Kind::kSymlink:
      // A link can be made to a target that does not exist, so an empty target gives a dangling
      // link: the generators here name no entry "nowhere".
      fs::create_symlink(u.target.empty() ? drives.HostPath('c', "nowhere")
                                          : drives.HostPath('c', u.target),
                         host);
      return;
    case UnseenEntry::Kind::kFifo:
      // Fails if the path exists already. Opening a FIFO for reading normally blocks until a
      // writer comes, so a run that opened this entry could hang.
      if (mkfifo(host.c_str(), 0644) != 0) {
        throw std::runtime_error("cannot make the FIFO " + u.path);
      }
      return;
    case UnseenEntry::Kind::kNoDosName:
      drives.WriteFile('c', u.path, u.bytes);
      return;
  }
#endif
}

}  // namespace

// Writes the tree in dependency order: folders, then what lies in them, and attributes last, once
// nothing more is written or linked. A failure throws and leaves what was made so far.
void Build(TempDrives& drives, const Tree& tree) {
  for (const std::string& folder : tree.folders) drives.MakeFolder('c', folder);
  for (const TreeFile& f : tree.files) {
    if (f.link_of < 0) {
      drives.WriteFile('c', f.path, f.bytes);
    } else {
      // The target must be on disk by now, so link_of has to be the index of an earlier entry in
      // tree.files.
      fs::create_hard_link(drives.HostPath('c', tree.files[f.link_of].path),
                           drives.HostPath('c', f.path));
    }
  }
  for (const LeftoverFile& l : tree.leftovers) {
    drives.WriteFile('c', l.path, l.bytes);
  }
  for (const UnseenEntry& u : tree.unseen) MakeUnseen(drives, u);
  const std::unique_ptr<FileServices> setter = drives.MakeServices();
  for (const TreeFile& f : tree.files) {
    // A link is passed over, as it is the same file as the entry it points to, which gets the
    // attributes itself.
    if (f.attr != 0 && f.link_of < 0) {
      if (setter->SetFileAttr(DosPath(f.path), f.attr) != 0) {
        throw std::runtime_error("cannot set the attributes of " + f.path);
      }
    }
  }
}

// True with probability p, which must lie in 0 to 1. A call may advance the generator, so adding,
// dropping or moving one changes the choices after it for a given seed.
bool Chance(std::mt19937& random, double p) {
  return std::bernoulli_distribution(p)(random);
}

// Letter case is ignored, as DOS names ignore it: "f1.txt" is taken where "F1.TXT" exists. Looks
// at folders and files only, not at leftovers or unseen entries.
bool NameTaken(const Tree& tree, const std::string& folder,
               const std::string& name) {
  const std::string wanted = UpperCase(folder + "/" + name);
  for (const std::string& f : tree.folders) {
    if (UpperCase(f) == wanted) return true;
  }
  for (const TreeFile& f : tree.files) {
    if (UpperCase(f.path) == wanted) return true;
  }
  return false;
}

SweepCase RandomSweepCase(std::mt19937& random) {
  SweepCase c;
  const Sides layouts[] = {
      {"ref", "sweep"},      // apart
      {"top/ref", "top"},    // the reference inside the sweep
      {"top", "top/sweep"},  // the sweep inside the reference
      {"top", "top"},        // both sides on one folder
  };
  c.sides = layouts[std::uniform_int_distribution<int>(0, 3)(random)];
  Tree& tree = c.tree;
  for (const std::string& side : {c.sides.reference, c.sides.sweep}) {
    if (side.find('/') != std::string::npos) tree.folders.push_back("top");
    if (!NameTaken(tree, FolderPart(side), side)) tree.folders.push_back(side);
  }
  // unique drops only neighbours that are equal, hence the sort, which also puts a parent before
  // its child. The sides "top/ref" and "top" leave "top", then "top/ref".
  std::sort(tree.folders.begin(), tree.folders.end());
  tree.folders.erase(std::unique(tree.folders.begin(), tree.folders.end()),
                     tree.folders.end());
  const std::vector<std::string> folder_names = {"A", "B", "sub", "Deep"};
  const int subfolders = std::uniform_int_distribution<int>(1, 6)(random);
  for (int i = 0; i < subfolders; ++i) {
    const std::string parent = Pick(random, tree.folders);
    const std::string name = Pick(random, folder_names);
    // A parent with three slashes, such as "top/ref/A/B", gets no child here. A refused folder is
    // not drawn again, so fewer may result than subfolders says.
    if (std::count(parent.begin(), parent.end(), '/') >= 3 ||
        NameTaken(tree, parent, name)) {
      continue;
    }
    tree.folders.push_back(parent + "/" + name);
  }
  const std::vector<std::string> file_names = {"F1.TXT", "f2.txt", "DATA",
                                               ".hid", "X.BIN"};
  // Within each pair the sizes are equal and only the last byte differs, so a match in size can
  // turn out either way when the bytes are compared.
  const std::vector<std::string> four = {"aaaa", "aaab"};
  const std::vector<std::string> seven = {"1234567", "1234568"};
  const int files = std::uniform_int_distribution<int>(3, 12)(random);
  for (int i = 0; i < files; ++i) {
    const std::string folder = Pick(random, tree.folders);
    const std::string name = Pick(random, file_names);
    if (NameTaken(tree, folder, name)) continue;
    TreeFile f;
    f.path = folder + "/" + name;
    const double size_class = std::uniform_real_distribution<>(0, 1)(random);
    if (size_class < 0.45) {
      f.bytes = Pick(random, four);
    } else if (size_class < 0.8) {
      f.bytes = Pick(random, seven);
    } else if (size_class < 0.9) {
      f.bytes = "";
    } else {
      // Past one comparison block: the whole-file digests tell these apart.
      f.bytes = std::string(40000, 'z') + (Chance(random, 0.5) ? "0" : "1");
    }
    // One draw against rising bounds: 0.75 is past 0.7 but below 0.82, so the file is hidden. The
    // shares are 55, 15, 12, 9 and 9 percent.
    const double attr_class = std::uniform_real_distribution<>(0, 1)(random);
    f.attr = attr_class < 0.55   ? 0
             : attr_class < 0.7  ? faReadOnly
             : attr_class < 0.82 ? faHidden
             : attr_class < 0.91 ? faReadOnly | faHidden
                                 : faSysFile;
    tree.files.push_back(f);
  }
  // A second link of a file: the same file under two paths.
  if (!tree.files.empty() && Chance(random, 0.25)) {
    const int of = std::uniform_int_distribution<int>(
        0, static_cast<int>(tree.files.size()) - 1)(random);
    const std::string folder = Pick(random, tree.folders);
    if (!NameTaken(tree, folder, "LINK")) {
      // The copy keeps bytes and attributes, so the entry describes the shared file truly. The
      // index in link_of stays right because files are only appended.
      TreeFile link = tree.files[of];
      link.path = folder + "/LINK";
      link.link_of = of;
      tree.files.push_back(link);
    }
  }
  // A duplicate alone in folders of its own, which its erasure empties.
  if (!tree.files.empty() && Chance(random, 0.6)) {
    const std::string lone =
        c.sides.sweep + (Chance(random, 0.5) ? "/Lone" : "/Lone/Deeper");
    if (!NameTaken(tree, c.sides.sweep, "Lone")) {
      tree.folders.push_back(c.sides.sweep + "/Lone");
      // For "/Lone/Deeper" the parent was pushed just above and the inner folder follows it; for
      // "/Lone" both are the same path, which must not be listed twice.
      if (lone != tree.folders.back()) tree.folders.push_back(lone);
      tree.files.push_back(
          TreeFile{lone + "/COPY", Pick(random, tree.files).bytes, 0});
    }
  }
  c.force = Chance(random, 0.5);
  c.remove_empty_folders = Chance(random, 0.5);
  c.reference_subfolders = Chance(random, 0.85);
  c.sweep_subfolders = Chance(random, 0.85);
  return c;
}

// Adds up to three entries to tree.unseen. On Windows it draws nothing and leaves the case alone,
// since MakeUnseen throws there.
void AddUnseenEntries(std::mt19937& random, SweepCase& c) {
#ifdef _WIN32
  (void)random;
  (void)c;
#else
  Tree& tree = c.tree;
  // The folders an erasure may empty first, where an entry the run cannot
  // see decides whether the folder goes.
  std::vector<std::string> lone;
  for (const std::string& folder : tree.folders) {
    if (folder.find("/Lone") != std::string::npos) lone.push_back(folder);
  }
  // Hangul has no Shift-JIS form; "link" and "pipe" are free DOS names,
  // but the entries are not files of the view.
  const std::vector<std::string> names = {"link", "pipe", "\xed\x95\x9c.txt"};
  const int count = std::uniform_int_distribution<int>(0, 3)(random);
  for (int i = 0; i < count; ++i) {
    const std::string folder = !lone.empty() && Chance(random, 0.6)
                                   ? Pick(random, lone)
                                   : Pick(random, tree.folders);
    UnseenEntry u;
    // The kind's number also serves as the index into names, so names must keep the order of the
    // enumerators, and the range 0 to 2 must match both.
    u.kind = static_cast<UnseenEntry::Kind>(
        std::uniform_int_distribution<int>(0, 2)(random));
    u.path = folder + "/" + names[static_cast<int>(u.kind)];
    if (NameTaken(tree, folder, names[static_cast<int>(u.kind)]) ||
        std::any_of(tree.unseen.begin(), tree.unseen.end(),
                    [&](const UnseenEntry& e) { return e.path == u.path; })) {
      continue;
    }
    if (!tree.files.empty()) {
      const TreeFile& some = Pick(random, tree.files);
      // A link to a duplicate, or a duplicate's bytes under a name the
      // view leaves out: neither is ever compared.
      if (u.kind == UnseenEntry::Kind::kSymlink && Chance(random, 0.8)) {
        u.target = some.path;
      }
      // Set for each kind, though MakeUnseen writes bytes for kNoDosName alone.
      u.bytes = some.bytes;
    }
    tree.unseen.push_back(u);
  }
#endif
}

// Adds up to four files named as an interrupted erasure leaves them, on platforms other than
// Windows. It must follow RandomSweepCase, whose folders and files it picks from.
void AddLeftovers(std::mt19937& random, SweepCase& c) {
#ifdef _WIN32
  (void)random;
  (void)c;
#else
  Tree& tree = c.tree;
  const auto tag = [&] {
    static const char kHex[] = "0123456789abcdef";
    std::string digits;
    for (int i = 0; i < 16; ++i) {
      digits += kHex[std::uniform_int_distribution<int>(0, 15)(random)];
    }
    return digits;
  };
  // RandomSweepCase also uses the first three as file names, so they may be taken in the chosen
  // folder; it never uses the last two.
  const std::vector<std::string> own_names = {"F1.TXT", "f2.txt", "DATA",
                                              "NEW.TXT", "Back.bin"};
  const int count = std::uniform_int_distribution<int>(0, 4)(random);
  for (int i = 0; i < count; ++i) {
    const std::string folder = Pick(random, tree.folders);
    std::string own = Pick(random, own_names);
    std::string name;
    // Three of the six values share the first form, which thus comes up half the time.
    switch (std::uniform_int_distribution<int>(0, 5)(random)) {
      case 0:
      case 1:
      case 2:  // its own name free or taken, as it falls
        name = ".dupereap-erasing-" + tag() + "-" + own;
        break;
      case 3: {  // free but for its letter case: a case collision once back
        std::vector<std::string> here;
        for (const TreeFile& f : tree.files) {
          // Compares the whole folder part, so files in subfolders do not count as being here.
          if (f.path.substr(0, f.path.rfind('/')) == folder) {
            here.push_back(f.path);
          }
        }
        // Continues the outer loop: this leftover is dropped, and the case gets one fewer.
        if (here.empty()) continue;
        own = Pick(random, here).substr(folder.size() + 1);
        // Swaps the case of ASCII letters only: "F1.TXT" becomes "f1.txt". The file names
        // generated here all hold a letter, so the result differs from the original.
        for (char& ch : own) {
          if (ch >= 'A' && ch <= 'Z') {
            ch = static_cast<char>(ch - 'A' + 'a');
          } else if (ch >= 'a' && ch <= 'z') {
            ch = static_cast<char>(ch - 'a' + 'A');
          }
        }
        name = ".dupereap-erasing-" + tag() + "-" + own;
        break;
      }
      case 4:  // an earlier version's form: never put back
        name = ".dupereap-" + tag().substr(0, 8) + "-" + own;
        break;
      case 5:  // its own name of the form itself: never put back
        name = ".dupereap-erasing-" + tag() + "-.dupereap-erasing-" + tag() +
               "-" + own;
        break;
    }
    LeftoverFile l{folder + "/" + name, "leftover"};
    if (!tree.files.empty() && Chance(random, 0.8)) {
      l.bytes = Pick(random, tree.files).bytes;
    }
    // Names are not checked against the tree. Random tags make a clash very unlikely, but two
    // leftovers may carry the same own name in one folder.
    tree.leftovers.push_back(l);
  }
#endif
}

// Options are named only where they depart from the plain run: the first two when on, the
// subfolder ones when off.
std::string Describe(const SweepCase& c) {
  std::ostringstream out;
  out << "reference " << c.sides.reference << ", sweep " << c.sides.sweep
      << (c.force ? ", --force" : "")
      << (c.remove_empty_folders ? ", --remove-empty-folders" : "")
      << (c.reference_subfolders ? "" : ", --no-reference-subfolders")
      << (c.sweep_subfolders ? "" : ", --no-sweep-subfolders") << "\n";
  for (const std::string& folder : c.tree.folders)
    out << "  " << folder << "/\n";
  for (const UnseenEntry& u : c.tree.unseen) {
    out << "  " << u.path << " (left out of the view: "
        << (u.kind == UnseenEntry::Kind::kSymlink ? "link to " + u.target
            : u.kind == UnseenEntry::Kind::kFifo  ? std::string("FIFO")
                                                  : std::string("no DOS name"))
        << ")\n";
  }
  for (const TreeFile& f : c.tree.files) {
    // Eight bytes keep large files short, so two 40001-byte files look alike here even if their
    // last bytes differ. std::hex persists in the stream; without std::dec the next such size
    // would print as 9c41.
    out << "  " << f.path << " (" << f.bytes.size() << " bytes \""
        << f.bytes.substr(0, 8) << "\", attr 0x" << std::hex << f.attr
        << std::dec << ")\n";
  }
  for (const LeftoverFile& l : c.tree.leftovers) {
    out << "  " << l.path << " (left by an interrupted erasure, "
        << l.bytes.size() << " bytes \"" << l.bytes.substr(0, 8) << "\")\n";
  }
  return out.str();
}

// Expects drives not yet holding a case, as making a link or FIFO fails where the path exists.
// Sets all four options, on or off, so earlier settings do not linger. It does not start the run.
void Prepare(SweepHarness& h, const SweepCase& c) {
  Build(h.drives, c.tree);
  h.options.Set(RunOption::kForce, c.force);
  h.options.Set(RunOption::kRemoveEmptyFolders, c.remove_empty_folders);
  h.options.Set(RunOption::kReferenceSubfolders, c.reference_subfolders);
  h.options.Set(RunOption::kSweepSubfolders, c.sweep_subfolders);
  h.ShowFolders(DosPath(c.sides.reference), DosPath(c.sides.sweep));
}

}  // namespace dupereap::testing::random_sweeps
