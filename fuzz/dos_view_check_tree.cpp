// The DOS view's fuzz check: its run, the host tree built from the input,
// and what the rules expect of each entry's place in the view.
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

void DosViewCheck::Run() {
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

std::string DosViewCheck::MakeName() {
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

std::string DosViewCheck::HostDir(int folder) const {
  return folder < 0 ? scene_.c_root : entries_[folder].host_path;
}

void DosViewCheck::BuildTree() {
  RemoveTree(scene_.c_root);
  FUZZ_CHECK(mkdir(scene_.c_root.c_str(), 0755) == 0);
  root_id_ = LstatId(scene_.c_root);
  int count = in_.ConsumeIntegralInRange(0, 20);
  for (int i = 0; i < count && in_.remaining_bytes() > 0; ++i) AddEntry();
}

void DosViewCheck::PrintEntry(size_t i) const {
  static const char* const kKinds[] = {"file", "folder", "link-in", "link-out",
                                       "fifo"};
  const Entry& e = entries_[i];
  std::fprintf(stderr, "#%zu in #%d %s%s name:", i, e.parent,
               kKinds[static_cast<int>(e.kind)],
               e.read_only ? " read-only" : "");
  for (unsigned char c : e.host_name) std::fprintf(stderr, " %02X", c);
  std::fprintf(stderr, "\n");
}

void DosViewCheck::AddEntry() {
  std::vector<int> folders{-1};
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].kind == Kind::kFolder && !entries_[i].gone) {
      folders.push_back(static_cast<int>(i));
    }
  }
  Entry e;
  e.parent = folders[in_.ConsumeIntegralInRange<size_t>(0, folders.size() - 1)];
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
    case Kind::kLinkInside:
      // A link that cannot be made leaves the scene without it.
      if (symlink(entries_.empty() ? "." : entries_[0].host_path.c_str(),
                  e.host_path.c_str()) != 0) {
      }
      break;
    case Kind::kLinkOutside:
      if (symlink(scene_.outside_file.c_str(), e.host_path.c_str()) != 0) {
      }
      break;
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

bool DosViewCheck::IsFileOrFolder(const Entry& e) const {
  return e.kind == Kind::kFile || e.kind == Kind::kFolder;
}

Expect DosViewCheck::Expected(size_t index) const {
  const Entry& e = entries_[index];
  if (!IsFileOrFolder(e)) return Expect::kLeftOut;
  const std::optional<std::string>& name = CandidateName(e);
  if (!name || name->empty() || IsOwnForbidden(*name)) return Expect::kLeftOut;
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

}  // namespace dupereap::dos_view_fuzz
