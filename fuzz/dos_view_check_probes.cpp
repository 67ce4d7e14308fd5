// The DOS view's fuzz check: made-up and fuzzed paths probed, changes made
// behind the services' back, and erasures and folder removals that must
// touch exactly the entry named.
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

#include "dos/dos_error.h"
#include "dos/file_services.h"
#include "dos/posix/posix_file_services.h"
#include "fuzz/dos_view_check.h"
#include "fuzz/fuzz_check.h"
#include "text/cp932.h"
#include "text/sjis_text.h"

namespace dupereap::dos_view_fuzz {

std::string DosViewCheck::MakePath() {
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
        path += (t & 32) ? UpperCase(name) : (t & 64) ? LowerCase(name) : name;
      }
    }
  }
  return path;
}

void DosViewCheck::ProbePath(const std::string& path, uint8_t how) {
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

void DosViewCheck::ProbeFuzzedPaths(int count) {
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

void DosViewCheck::ChangeBehindTheBack() {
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
      if (name == "." || name == ".." || name.find('/') != std::string::npos ||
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

void DosViewCheck::CheckAfterChange() {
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

std::vector<bool> DosViewCheck::Present() {
  std::vector<bool> present;
  struct stat st;
  for (const Entry& e : entries_) {
    present.push_back(!e.gone && lstat(e.host_path.c_str(), &st) == 0);
  }
  return present;
}

void DosViewCheck::EraseAndRemove() {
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

}  // namespace dupereap::dos_view_fuzz
