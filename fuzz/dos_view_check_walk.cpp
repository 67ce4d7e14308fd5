// The DOS view's fuzz check: the walk of every listed folder, each entry
// listed held against the host entry it stands for, each entry left out
// found unreachable.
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

std::optional<size_t> DosViewCheck::FindListedChild(
    int parent, const std::string& dos_name) {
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

std::optional<size_t> DosViewCheck::FindChild(int parent,
                                              const std::string& host_name) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].gone && entries_[i].parent == parent &&
        entries_[i].host_name == host_name) {
      return i;
    }
  }
  return std::nullopt;
}

std::pair<dev_t, ino_t> DosViewCheck::IdOf(const FileIdentity& id) {
  return {static_cast<dev_t>(id.device), static_cast<ino_t>(id.inode)};
}

std::vector<SearchRec> DosViewCheck::Search(const std::string& pattern,
                                            int attr, bool listing) {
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

std::string DosViewCheck::ReadAll(const std::string& path) {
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

void DosViewCheck::Walk() {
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

void DosViewCheck::WalkFolder(int folder, const std::string& dos_folder) {
  const int mask = faReadOnly | faHidden | faSysFile | faDirectory | faArchive;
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

void DosViewCheck::CheckListedEntry(size_t index, const std::string& dos_path,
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

void DosViewCheck::CheckLeftOut(size_t index, const std::string& dos_folder,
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
        if (!entries_[j].gone && entries_[j].parent == static_cast<int>(index))
          CheckLeftOut(j, path + "\\", {});
      }
    }
  }
}

}  // namespace dupereap::dos_view_fuzz
