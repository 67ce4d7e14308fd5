#include "dos/posix/freedesktop_trash.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "dos/posix/host/host_erasure_calls.h"

namespace dupereap {
namespace {

// The longest name a folder entry may have; the info file's name is the
// trash name followed by ".trashinfo".
constexpr size_t kNameMax = NAME_MAX;
constexpr char kInfoSuffix[] = ".trashinfo";
constexpr size_t kTrashNameMax = kNameMax - (sizeof kInfoSuffix - 1);

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool Absolute(const std::optional<std::string>& path) {
  return path && !path->empty() && (*path)[0] == '/';
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// The top of the mount that holds the real folder `folder` on `device`:
// the last folder on the way up that is still on that device.
std::string TopDirOf(const std::string& folder, dev_t device) {
  std::string top = folder;
  while (top != "/") {
    const std::string parent = ParentOf(top);
    struct stat st {};
    if (ErasureSystemCalls().fstatat(AT_FDCWD, parent.c_str(), &st,
                                     AT_SYMLINK_NOFOLLOW) != 0 ||
        st.st_dev != device) {
      break;
    }
    top = parent;
  }
  return top;
}

// The nearest folder of `path` or above it that exists (following links,
// as the home trash's path may hold them), with its status.
std::string NearestExisting(const std::string& path, struct stat& st) {
  std::string at = path;
  while (ErasureSystemCalls().fstatat(AT_FDCWD, at.c_str(), &st, 0) != 0) {
    if (at == "/") return at;
    at = ParentOf(at);
  }
  return at;
}

bool Writable(const std::string& folder) {
  return ErasureSystemCalls().faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK,
                                        0) == 0;
}

// A folder of the user's own, not a link (lstat's `st`).
bool OwnFolder(const struct stat& st, uid_t uid) {
  return S_ISDIR(st.st_mode) && st.st_uid == uid;
}

// The shared trash folder $topdir/.Trash is used only when it is a real
// folder with the sticky bit, so that no user can remove another's files.
bool UsableSharedTrash(const struct stat& st) {
  return S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
}

// Makes every missing folder of the absolute `path`, as the home trash is
// made where it is missing; the user's own, mode 0700.
bool MakeFolders(const std::string& path) {
  for (size_t slash = 1;; ++slash) {
    slash = path.find('/', slash);
    const std::string part = path.substr(0, slash);
    if (ErasureSystemCalls().mkdirat(AT_FDCWD, part.c_str(), 0700) != 0 &&
        errno != EEXIST) {
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}

// Opens (making it when missing) the folder `name` of `parent_fd`, which
// must then be a folder of `uid`'s own on `device`, not a link.
int OpenOwnFolderAt(int parent_fd, const char* name, uid_t uid,
                    dev_t device) {
  if (ErasureSystemCalls().mkdirat(parent_fd, name, 0700) != 0 &&
      errno != EEXIST) {
    return -1;
  }
  const int fd = ErasureSystemCalls().openat(
      parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (ErasureSystemCalls().fstatat(fd, "", &st, AT_EMPTY_PATH) != 0 ||
      !OwnFolder(st, uid) || st.st_dev != device) {
    ErasureSystemCalls().close(fd);
    return -1;
  }
  return fd;
}

std::string DeletionDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// The `n`-th name tried in the trash for a file named `name`: the name
// itself, then "stem-n.ext", shortened (never inside a UTF-8 character) so
// that the info file's name still fits a folder entry.
std::string CandidateName(const std::string& name, unsigned n) {
  std::string stem = name, extension;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  const std::string suffix = n == 0 ? "" : "-" + std::to_string(n);
  if (extension.size() + suffix.size() > kTrashNameMax / 2) extension.clear();
  size_t room = kTrashNameMax - extension.size() - suffix.size();
  if (stem.size() > room) {
    while (room > 0 && (static_cast<unsigned char>(stem[room]) & 0xC0) == 0x80)
      --room;
    stem.resize(room);
  }
  return stem + suffix + extension;
}

// Where a trash can be for files of a folder, in the order tried.
struct TrashCandidate {
  enum Kind { kHome, kShared, kOwn } kind;
  std::string folder;  // holding files/ and info/
  std::string topdir;  // the mount's top (empty for the home trash)
};

}  // namespace

namespace {

// The real path of `path`, its missing last names kept as they are below
// the nearest folder of it that exists.
std::string RealPathOf(const std::string& path) {
  std::string at = path, rest;
  char real[PATH_MAX];
  while (realpath(at.c_str(), real) == nullptr) {
    if (at == "/" || at.empty()) return path;
    const size_t slash = at.rfind('/');
    rest = at.substr(slash + 1) + (rest.empty() ? "" : "/" + rest);
    at = slash == 0 ? "/" : at.substr(0, slash);
  }
  std::string found = real;
  if (!rest.empty()) found = Join(found, rest);
  return found;
}

bool SameOrInside(const std::string& path, const std::string& folder) {
  if (path == folder) return true;
  const std::string prefix = folder == "/" ? "/" : folder + "/";
  return path.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool TrashChangesFolder(const std::string& trash_folder,
                        const std::string& folder) {
  const std::string trash = RealPathOf(trash_folder);
  const std::string kept = RealPathOf(folder);
  return SameOrInside(trash, kept) || kept == Join(trash, "files") ||
         kept == Join(trash, "info");
}

bool TrashChangesReference(const std::string& trash_folder,
                           const std::string& reference,
                           const std::string& sweep) {
  return TrashChangesFolder(trash_folder, reference) &&
         (sweep.empty() || !SameOrInside(RealPathOf(trash_folder),
                                         RealPathOf(sweep)));
}

TrashEnvironment TrashEnvironment::OfProcess() {
  return TrashEnvironment{Variable("HOME"), Variable("XDG_DATA_HOME"),
                          getuid()};
}

std::string PercentEncodePath(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    const bool unreserved = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                            (b >= '0' && b <= '9') ||
                            std::string_view("-_.!~*'()/").find(c) !=
                                std::string_view::npos;
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

struct FreedesktopTrash::OpenTrash {
  std::string folder;
  std::string topdir;  // empty for the home trash: its paths are absolute
  int files_fd = -1;
  int info_fd = -1;
  // The next suffix to try for each name: every probe sequence is walked
  // once in a run, however many files of one name come.
  std::map<std::string, unsigned> next_suffix;

  ~OpenTrash() {
    if (files_fd >= 0) ErasureSystemCalls().close(files_fd);
    if (info_fd >= 0) ErasureSystemCalls().close(info_fd);
  }
};

FreedesktopTrash::FreedesktopTrash(TrashEnvironment environment)
    : environment_(std::move(environment)) {}

FreedesktopTrash::~FreedesktopTrash() = default;

std::optional<std::string> FreedesktopTrash::HomeTrash() const {
  if (Absolute(environment_.xdg_data_home)) {
    return Join(*environment_.xdg_data_home, "Trash");
  }
  if (Absolute(environment_.home)) {
    return Join(*environment_.home, ".local/share/Trash");
  }
  return std::nullopt;
}

namespace {

// The trashes the rules name for files of the real folder `folder` on
// `device`, in order (the home trash alone on its file system), with `why`
// none may serve; `usable_now` tells for each, as found now, whether it
// exists as it must or can be made.
std::vector<TrashCandidate> CandidatesFor(
    const std::optional<std::string>& home, uid_t uid,
    const std::string& folder, dev_t device, std::string& why,
    std::vector<bool>* usable_now) {
  std::vector<TrashCandidate> found;
  const auto add = [&](TrashCandidate c, bool usable) {
    found.push_back(std::move(c));
    if (usable_now != nullptr) usable_now->push_back(usable);
  };
  if (!home) {
    why = "no home trash (neither XDG_DATA_HOME nor HOME names an absolute "
          "folder)";
  } else {
    struct stat st {};
    const std::string existing = NearestExisting(*home, st);
    if (st.st_dev != device) {
      why = "the home trash " + *home + " is on another file system";
    } else {
      // The home trash's file system has no other trash: a home trash
      // that cannot be used takes nothing.
      const bool usable =
          existing == *home ? S_ISDIR(st.st_mode) : Writable(existing);
      add({TrashCandidate::kHome, *home, ""}, usable);
      why = "the home trash " + *home + " cannot be made or used";
      return found;
    }
  }
  const std::string topdir = TopDirOf(folder, device);
  const std::string uid_text = std::to_string(uid);
  const std::string shared = Join(topdir, ".Trash");
  struct stat st {};
  if (ErasureSystemCalls().fstatat(AT_FDCWD, shared.c_str(), &st,
                                   AT_SYMLINK_NOFOLLOW) == 0 &&
      UsableSharedTrash(st)) {
    const std::string mine = Join(shared, uid_text);
    struct stat own {};
    add({TrashCandidate::kShared, mine, topdir},
        ErasureSystemCalls().fstatat(AT_FDCWD, mine.c_str(), &own,
                                     AT_SYMLINK_NOFOLLOW) == 0
            ? OwnFolder(own, uid)
            : errno == ENOENT && Writable(shared));
  }
  const std::string own_trash = Join(topdir, ".Trash-" + uid_text);
  struct stat own {};
  add({TrashCandidate::kOwn, own_trash, topdir},
      ErasureSystemCalls().fstatat(AT_FDCWD, own_trash.c_str(), &own,
                                   AT_SYMLINK_NOFOLLOW) == 0
          ? OwnFolder(own, uid)
          : errno == ENOENT && Writable(topdir));
  if (!why.empty()) why += "; ";
  why += "the top of its mount " + topdir + " has no usable .Trash/" +
         uid_text + " or .Trash-" + uid_text +
         " (each must be a folder of the user's own, not a link)";
  return found;
}

}  // namespace

std::optional<std::string> FreedesktopTrash::TrashFor(
    const std::string& host_folder, std::string& why) const {
  char real[PATH_MAX];
  struct stat st {};
  if (realpath(host_folder.c_str(), real) == nullptr ||
      ErasureSystemCalls().fstatat(AT_FDCWD, real, &st, 0) != 0) {
    why = host_folder + " cannot be found";
    return std::nullopt;
  }
  std::vector<bool> usable;
  const std::vector<TrashCandidate> candidates =
      CandidatesFor(HomeTrash(), environment_.uid, real, st.st_dev, why,
                    &usable);
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (usable[i]) {
      why.clear();
      return candidates[i].folder;
    }
  }
  return std::nullopt;
}

FreedesktopTrash::OpenTrash* FreedesktopTrash::Open(const std::string& folder,
                                                    dev_t device) {
  std::string why;
  const std::vector<TrashCandidate> candidates = CandidatesFor(
      HomeTrash(), environment_.uid, folder, device, why, nullptr);
  const uid_t uid = environment_.uid;
  for (const TrashCandidate& c : candidates) {
    bool changes_kept = false;
    for (const std::string& kept : kept_unchanged_) {
      changes_kept =
          changes_kept || TrashChangesReference(c.folder, kept, kept_sweep_);
    }
    if (changes_kept) continue;
    const auto known = trashes_.find(c.folder);
    if (known != trashes_.end()) return known->second.get();
    int trash_fd = -1;
    if (c.kind == TrashCandidate::kHome) {
      if (!MakeFolders(c.folder)) continue;
      trash_fd = ErasureSystemCalls().openat(
          AT_FDCWD, c.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else {
      const int top_fd = ErasureSystemCalls().openat(
          AT_FDCWD, c.topdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (top_fd < 0) continue;
      if (c.kind == TrashCandidate::kShared) {
        // Checked again on the folder opened, not on its name.
        const int shared_fd = ErasureSystemCalls().openat(
            top_fd, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (shared_fd >= 0 &&
            ErasureSystemCalls().fstatat(shared_fd, "", &st, AT_EMPTY_PATH) ==
                0 &&
            UsableSharedTrash(st) && st.st_dev == device) {
          trash_fd = OpenOwnFolderAt(
              shared_fd, std::to_string(uid).c_str(), uid, device);
        }
        if (shared_fd >= 0) ErasureSystemCalls().close(shared_fd);
      } else {
        trash_fd = OpenOwnFolderAt(
            top_fd, (".Trash-" + std::to_string(uid)).c_str(), uid, device);
      }
      ErasureSystemCalls().close(top_fd);
    }
    if (trash_fd < 0) continue;
    struct stat st {};
    auto trash = std::make_unique<OpenTrash>();
    trash->folder = c.folder;
    trash->topdir = c.topdir;
    if (ErasureSystemCalls().fstatat(trash_fd, "", &st, AT_EMPTY_PATH) == 0 &&
        st.st_dev == device) {
      trash->files_fd = OpenOwnFolderAt(trash_fd, "files", uid, device);
      trash->info_fd = OpenOwnFolderAt(trash_fd, "info", uid, device);
    }
    ErasureSystemCalls().close(trash_fd);
    if (trash->files_fd < 0 || trash->info_fd < 0) continue;
    OpenTrash* opened = trash.get();
    trashes_[c.folder] = std::move(trash);
    return opened;
  }
  return nullptr;
}

bool FreedesktopTrash::Take(const std::string& host_path,
                            std::string& path_in_trash) {
  const size_t slash = host_path.rfind('/');
  if (slash == std::string::npos || slash + 1 == host_path.size()) return false;
  const std::string parent = slash == 0 ? "/" : host_path.substr(0, slash);
  const int folder_fd = ErasureSystemCalls().openat(
      AT_FDCWD, parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) return false;
  const bool taken =
      TakeAt(folder_fd, host_path.substr(slash + 1), host_path, path_in_trash);
  ErasureSystemCalls().close(folder_fd);
  return taken;
}

bool FreedesktopTrash::TakeAt(int folder_fd, const std::string& name,
                              const std::string& /*host_path*/,
                              std::string& path_in_trash) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." ||
      name == "..") {
    return false;
  }
  struct stat file {};
  if (ErasureSystemCalls().fstatat(folder_fd, name.c_str(), &file,
                                   AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(file.st_mode)) {
    return false;
  }
  // Where the folder really is, as the system knows the descriptor: the
  // record names the place the file was taken from, never what its path
  // might name by now.
  char real[PATH_MAX];
  const std::string fd_path = "/proc/self/fd/" + std::to_string(folder_fd);
  const ssize_t n = ErasureSystemCalls().readlinkat(AT_FDCWD, fd_path.c_str(),
                                                    real, sizeof real - 1);
  if (n <= 0 || real[0] != '/') return false;
  real[n] = '\0';
  const std::string folder = real;
  OpenTrash* trash = nullptr;
  const auto known = trash_of_folder_.find(folder);
  if (known != trash_of_folder_.end()) {
    trash = known->second;
  } else {
    trash = Open(folder, file.st_dev);
    if (trash == nullptr) return false;
    trash_of_folder_[folder] = trash;
  }

  // The home trash records absolute paths; a trash at the top of a mount
  // records them from that top, so that the files go back wherever the
  // mount is next mounted.
  std::string original = Join(folder, name);
  if (!trash->topdir.empty()) {
    original = trash->topdir == "/"
                   ? original.substr(1)
                   : original.substr(trash->topdir.size() + 1);
  }
  const std::string info = "[Trash Info]\nPath=" + PercentEncodePath(original) +
                           "\nDeletionDate=" + DeletionDate() + "\n";

  unsigned& next = trash->next_suffix[name];
  for (;; ++next) {
    const std::string candidate = CandidateName(name, next);
    const std::string info_name = candidate + kInfoSuffix;
    // The record first, made exclusively: it reserves the name.
    const int fd = ErasureSystemCalls().createat(
        trash->info_fd, info_name.c_str(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    const bool written =
        ErasureSystemCalls().write(fd, info.data(), info.size()) ==
        static_cast<ssize_t>(info.size());
    const bool closed = ErasureSystemCalls().close(fd) == 0;
    const auto drop_record = [&] {
      ErasureSystemCalls().unlinkat(trash->info_fd, info_name.c_str(), 0);
    };
    if (!written || !closed) {
      drop_record();
      return false;
    }
    // Then the file, by rename alone and never over an entry: one left in
    // files/ without its record keeps its name.
    if (ErasureSystemCalls().renameat2(folder_fd, name.c_str(), trash->files_fd,
                                       candidate.c_str(),
                                       RENAME_NOREPLACE) != 0) {
      const int error = errno;
      drop_record();
      if (error == EEXIST) continue;
      return false;
    }
    ++next;
    path_in_trash = Join(trash->folder, "files/" + candidate);
    return true;
  }
}

}  // namespace dupereap
