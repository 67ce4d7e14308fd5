// The DOS file services over POSIX. Every DOS path is resolved name by name
// through the folders' DOS views (dos/view/folder_listing_cache.h), so that
// only entries of the view are ever found, opened, erased or removed, and no
// path resolves outside its drive's host folder.
#include "dos/posix/posix_file_services.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <new>
#include <set>
#include <utility>

#include "dos/posix/dos_attributes.h"
#include "dos/posix/dos_errno.h"
#include "dos/dos_error.h"
#include "dos/dos_names.h"
#include "dos/dos_path.h"
#include "dos/view/folder_listing_cache.h"
#include "dos/posix/host_erasure.h"
#include "text/sjis_text.h"

namespace dupereap {

namespace {

// The kernel's default read-ahead window.
constexpr off_t kReadAheadBytes = 128 * 1024;

// Name of the volume-label entry a search at a drive root reports.
std::string VolumeLabel(char drive) {
  return std::string("DRIVE_") + static_cast<char>(drive - 'a' + 'A');
}

char LowerDrive(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

[[noreturn]] void RaiseErrno(int err, bool names_file) {
  if (err == ENOMEM) throw OutOfMemoryError();
  throw IOError(DosCodeOfErrno(err, names_file));
}

// Host path components, lexically: empty and "." parts dropped; nothing when
// a ".." would need the links on the way to be read.
std::optional<std::vector<std::string>> HostComponents(const std::string& p) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= p.size()) {
    size_t end = p.find('/', i);
    if (end == std::string::npos) end = p.size();
    std::string part = p.substr(i, end - i);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.push_back(part);
    i = end + 1;
  }
  return parts;
}

struct SearchState {
  std::vector<SearchRec> found;
  size_t next = 0;
};

// What a DOS path names.
struct Target {
  char drive = 0;
  std::string host_path;           // the named entry (the root's for a root)
  std::string parent_host;         // folder holding it; empty for a root
  bool is_root = false;
  bool is_nul = false;  // the NUL device of the folder parent_host
  ListedEntry entry;    // the entry as listed (not for a root or NUL)
};

class PosixFileServices final : public FileServices {
 public:
  PosixFileServices(DriveTable drives, FolderValidation validation)
      : cache_(validation == FolderValidation::kStamps
                   ? FolderListingCache::Validation::kStamps
                   : FolderListingCache::Validation::kChangeNotices) {
    for (auto& [letter, host] : drives) {
      std::string root = host;
      while (root.size() > 1 && root.back() == '/') root.pop_back();
      drives_[LowerDrive(letter)] = Drive{root, {}};
    }
    if (drives_.count('c')) {
      current_ = 'c';
    } else if (!drives_.empty()) {
      current_ = drives_.begin()->first;
    }
    if (current_ != 0) {
      char cwd[PATH_MAX];
      if (getcwd(cwd, sizeof cwd) != nullptr) {
        if (auto names = NamesOfHost(current_, cwd, true)) {
          drives_[current_].cwd = *names;
        }
      }
    }
  }

  ~PosixFileServices() override {
    for (int fd : open_files_) close(fd);
  }

  std::vector<char> Drives() const override {
    std::vector<char> letters;
    for (const auto& entry : drives_) letters.push_back(entry.first);
    return letters;
  }

  char CurrentDrive() const override { return current_; }

  std::string GetDir(char drive) const override {
    char letter = drive == 0 ? current_ : LowerDrive(drive);
    auto it = drives_.find(letter);
    if (it == drives_.end()) throw IOError(dos::kInvalidDrive);
    return DosPathText(letter, it->second.cwd);
  }

  void ChDir(const std::string& path) override {
    std::optional<ParsedDosPath> parsed = ParseDosPath(path);
    if (path.empty() || !parsed) throw IOError(dos::kPathNotFound);
    char letter = parsed->drive.value_or(current_);
    if (!drives_.count(letter)) throw IOError(dos::kInvalidDrive);
    std::vector<std::string> names = ResolveNames(*parsed, drives_[letter].cwd);
    std::string host;
    std::vector<std::string> listed;
    int code = WalkFolders(letter, names, names.size(), host, &listed);
    if (code != 0) throw IOError(code);
    drives_[letter].cwd = listed;
    if (parsed->drive) current_ = letter;
  }

  int FindFirst(const std::string& pattern, int attr, SearchRec& rec) override {
    FindClose(rec);
    std::optional<ParsedDosPath> parsed = ParseDosPath(pattern);
    if (!parsed || parsed->names.empty() || parsed->trailing_separator) {
      return -dos::kPathNotFound;
    }
    char letter = parsed->drive.value_or(current_);
    if (!drives_.count(letter)) return -dos::kInvalidDrive;
    std::string last = parsed->names.back();
    std::string folder;
    std::shared_ptr<const FolderListing> listing;  // checked just now
    bool at_root = false;
    const int64_t reads_before = cache_.Reads();
    if (const ResolvedFolder* r = RecentFolder(pattern)) {
      folder = r->host;
      listing = r->listing;
      at_root = r->at_root;
    } else {
      parsed->names.pop_back();
      std::vector<std::string> names =
          ResolveNames(*parsed, drives_[letter].cwd);
      bool kept_by_notices = false;
      int code = WalkFolders(letter, names, names.size(), folder, nullptr,
                             &listing, &kept_by_notices, /*caught_up=*/true);
      if (code != 0) return -code;
      at_root = names.empty();
      if (kept_by_notices) {
        RememberFolder(pattern, letter, folder, listing, at_root);
      }
    }

    auto state = std::make_shared<SearchState>();
    if (at_root && (attr & faVolumeID) &&
        MatchesDosPattern(VolumeLabel(letter), last)) {
      state->found.push_back(SearchRec{VolumeLabel(letter), faVolumeID, 0, {}});
    }
    if (attr != faVolumeID) {
      if (!at_root && (attr & faDirectory)) {
        for (const char* dots : {".", ".."}) {
          if (MatchesDosPattern(dots, last)) {
            state->found.push_back(SearchRec{dots, faDirectory, 0, {}});
          }
        }
      }
      if (!HasWildcards(last) && IsNulDeviceName(last)) {
        state->found.push_back(SearchRec{"NUL", 0, 0, {}});
      }
      int err = CollectMatches(folder, *listing, reads_before, last, attr,
                               state->found);
      if (err != 0) return -DosCodeOfErrno(err, false);
    }
    if (state->found.empty()) {
      return HasWildcards(last) ? -dos::kNoMoreFiles : -dos::kFileNotFound;
    }
    rec.state = state;
    return FindNext(rec);
  }

  int FindNext(SearchRec& rec) override {
    auto* state = static_cast<SearchState*>(rec.state.get());
    if (state == nullptr || state->next >= state->found.size()) {
      return -dos::kNoMoreFiles;
    }
    const SearchRec& found = state->found[state->next++];
    rec.name = found.name;
    rec.attr = found.attr;
    rec.size = found.size;
    return 0;
  }

  void FindClose(SearchRec& rec) override { rec.state.reset(); }

  bool FileExists(const std::string& path) override {
    SearchRec rec;
    bool found = FindFirst(path, 0, rec) == 0;
    FindClose(rec);
    return found;
  }

  bool DirectoryExists(const std::string& path) override {
    std::string name = path;
    if (EndsWithOwnBackslash(name)) name.pop_back();
    if (name.size() == 2 && name[1] == ':') return true;
    SearchRec rec;
    bool found =
        FindFirst(name, faDirectory, rec) == 0 && (rec.attr & faDirectory) != 0;
    FindClose(rec);
    return found;
  }

  int SetFileAttr(const std::string& path, int attr) override {
    Target t;
    int code = Locate(path, t, kNamesFile);
    if (code != 0) return -code;
    if (t.is_root || t.is_nul) return -dos::kAccessDenied;
    struct stat st {};
    if (lstat(t.host_path.c_str(), &st) != 0) {
      return -DosCodeOfErrno(errno, true);
    }
    if (!SameEntry(st, t.entry.st)) return -dos::kFileNotFound;
    // What the reset changes is kept, to be put back where no erasure
    // follows and on the file's other links (RevertFileAttr,
    // EraseIfUnchanged).
    std::optional<AttributeSnapshot> snapshot =
        S_ISREG(st.st_mode) ? TakeAttributeSnapshot(t.host_path, st)
                            : std::nullopt;
    const int result =
        WriteDosAttributes(t.host_path, st, t.entry.dos_name, attr);
    if (snapshot) {
      struct stat after {};
      if (lstat(t.host_path.c_str(), &after) == 0 && SameEntry(after, st)) {
        snapshot->ctime_after_ns = StampNs(after.st_ctim);
      }
      if (attribute_resets_.size() >= kMaxAttributeResets) {
        attribute_resets_.clear();
      }
      attribute_resets_[{snapshot->device, snapshot->inode}] = *snapshot;
    }
    return result;
  }

  int RevertFileAttr(const std::string& path) override {
    Target t;
    int code = Locate(path, t, kNamesFile);
    if (code != 0) return -code;
    if (t.is_root || t.is_nul) return 0;
    struct stat st {};
    if (lstat(t.host_path.c_str(), &st) != 0) {
      return -DosCodeOfErrno(errno, true);
    }
    auto it = attribute_resets_.find({st.st_dev, st.st_ino});
    if (it == attribute_resets_.end()) return 0;
    const AttributeSnapshot snapshot = it->second;
    attribute_resets_.erase(it);
    // Another change came after the reset: it is not undone.
    if (StampNs(st.st_ctim) != snapshot.ctime_after_ns) return 0;
    const int err = RestoreAttributes(t.host_path, snapshot);
    return err == 0 ? 0 : -DosCodeOfErrno(err, true);
  }

  void SetFileMode(int mode) override { file_mode_ = mode; }

  FileHandle OpenRead(const std::string& path) override {
    Target t;
    int code = Locate(path, t, kNamesFile);
    if (code != 0) throw IOError(code);
    if (t.is_root || (!t.is_nul && t.entry.IsFolder())) {
      throw IOError(dos::kAccessDenied);
    }
    // Only reading is ever asked for (open mode 0); the file is opened so
    // whatever the mode, and never follows a link or waits on a FIFO.
    const char* host = t.is_nul ? "/dev/null" : t.host_path.c_str();
    int fd = open(host, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK |
                            (t.is_nul ? 0 : O_NOFOLLOW));
    if (fd < 0) RaiseErrno(errno, true);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      int err = errno;
      close(fd);
      RaiseErrno(err, true);
    }
    if (!t.is_nul && (!S_ISREG(st.st_mode) || !SameEntry(st, t.entry.st))) {
      close(fd);  // replaced since it was listed
      throw IOError(dos::kFileNotFound);
    }
    // O_NONBLOCK stays: it changes nothing for a regular file or /dev/null,
    // and clearing it took two calls per open. Files within the kernel's
    // default read-ahead gain nothing from the hint.
    if (st.st_size > kReadAheadBytes) {
      posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    open_files_.insert(fd);
    return fd;
  }

  FileIdentity IdentifyOpen(FileHandle h) override {
    int err = 0;
    std::optional<FileIdentity> id = FreshIdentityOfOpen(CheckedHandle(h), &err);
    if (!id) RaiseErrno(err, true);
    return *id;
  }

  int64_t FileSize(FileHandle h) override {
    struct stat st {};
    if (fstat(CheckedHandle(h), &st) != 0) RaiseErrno(errno, true);
    return st.st_size;
  }

  bool Eof(FileHandle h) override {
    int fd = CheckedHandle(h);
    off_t pos = lseek(fd, 0, SEEK_CUR);
    if (pos < 0) RaiseErrno(errno, true);
    struct stat st {};
    if (fstat(fd, &st) != 0) RaiseErrno(errno, true);
    return pos >= st.st_size;
  }

  size_t BlockRead(FileHandle h, void* buffer, size_t count) override {
    int fd = CheckedHandle(h);
    size_t done = 0;
    while (done < count) {
      ssize_t n = read(fd, static_cast<char*>(buffer) + done, count - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(errno, true);
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
      // Only regular files and the NUL device are ever opened: a read of
      // either comes back short only at the end.
      if (done < count) break;
    }
    return done;
  }

  void Close(FileHandle h) override {
    int fd = CheckedHandle(h);
    open_files_.erase(fd);
    if (close(fd) != 0 && errno != EINTR) RaiseErrno(errno, true);
  }

  void Erase(const std::string& path) override {
    Target t;
    int code = Locate(path, t, kNamesFile);
    if (code != 0) throw IOError(code);
    if (t.is_root || t.is_nul || t.entry.IsFolder()) {
      throw IOError(dos::kAccessDenied);
    }
    struct stat st {};
    if (lstat(t.host_path.c_str(), &st) != 0) RaiseErrno(errno, true);
    if (!SameEntry(st, t.entry.st) || !S_ISREG(st.st_mode)) {
      throw IOError(dos::kFileNotFound);  // replaced since it was listed
    }
    // Read-only is the owner's write bit, refused here also where the
    // system would let the unlink through (a superuser, a writable folder).
    if ((st.st_mode & S_IWUSR) == 0) throw IOError(dos::kAccessDenied);
    int rc = unlink(t.host_path.c_str());
    int err = errno;
    if (rc != 0) {
      // Its view is read again at the next use, reusing what this unlink
      // cannot have changed.
      cache_.Retire(t.parent_host);
      RaiseErrno(err, true);
    }
    const uint64_t before = cache_.Generation();
    cache_.Erased(t.parent_host, t.entry.host_name);
    FollowOwnErasure(before, t.parent_host);
  }

  void EraseIfUnchanged(const std::string& path, const FileIdentity& expected,
                        const std::string& keep_path,
                        const FileIdentity& keep) override {
    Target t;
    int code = Locate(path, t, kNamesFile);
    if (code != 0) throw IOError(code);
    if (t.is_root || t.is_nul || t.entry.IsFolder()) {
      throw IOError(dos::kAccessDenied);
    }
    Target k;
    code = Locate(keep_path, k, kNamesFile);
    if (code != 0 || k.is_root || k.is_nul) throw IOError(dos::kAccessDenied);
    if ((keep.device == expected.device && keep.inode == expected.inode) ||
        ShownTwiceByAStackedMount(t.parent_host, expected, k.parent_host,
                                  keep)) {
      throw IOError(dos::kAccessDenied);  // one file under both paths
    }
    int err = 0;
    bool regular = false;
    uint64_t links = 0;
    uint32_t mode = 0;
    std::optional<FileIdentity> now =
        FreshIdentity(t.host_path, &err, &regular, &links, &mode);
    if (!now) RaiseErrno(err, true);
    if (!regular || now->device != t.entry.st.st_dev ||
        now->inode != t.entry.st.st_ino) {
      throw IOError(dos::kFileNotFound);  // replaced since it was listed
    }
    auto reset = attribute_resets_.find({now->device, now->inode});
    const AttributeSnapshot* own_reset =
        reset == attribute_resets_.end() ? nullptr : &reset->second;
    if (!UnchangedSince(*now, expected, own_reset)) {
      throw IOError(dos::kFileNotFound);  // not the file compared
    }
    // Read-only is the owner's write bit, refused here also where the
    // system would let the unlink through (a superuser, a writable folder).
    if ((mode & S_IWUSR) == 0) throw IOError(dos::kAccessDenied);

    std::string temp;
    err = MoveAside(t.parent_host, t.entry.host_name, temp);
    if (err != 0) RaiseErrno(err, true);
    const std::string temp_host = JoinHostPath(t.parent_host, temp);
    // Puts the file back under its name and refuses; the folder's view is
    // read again at its next use.
    auto refuse = [&](int dos_code) {
      MoveBack(t.parent_host, temp, t.entry.host_name);
      cache_.Retire(t.parent_host);
      throw IOError(dos_code);
    };
    std::optional<FileIdentity> moved =
        FreshIdentity(temp_host, &err, &regular, &links);
    if (!moved || !regular || !SameFileAndContent(*moved, *now)) {
      refuse(dos::kFileNotFound);  // swapped in the instant before the move
    }
    // The file it matched, at its own path, asked afresh: a second view of
    // the moved file is gone with it, or bears the move's change time.
    std::optional<FileIdentity> kept = FreshIdentity(k.host_path, &err, &regular);
    if (!kept || !regular || !(*kept == keep)) refuse(dos::kAccessDenied);
    // Other links of the file keep the attributes it had before a reset.
    if (links > 1 && own_reset != nullptr &&
        RestoreAttributes(temp_host, *own_reset) != 0) {
      refuse(dos::kAccessDenied);
    }
    if (unlink(temp_host.c_str()) != 0) {
      err = errno;
      refuse(DosCodeOfErrno(err, true));
    }
    if (own_reset != nullptr) attribute_resets_.erase(reset);
    const uint64_t before = cache_.Generation();
    cache_.ErasedThrough(t.parent_host, t.entry.host_name, temp);
    FollowOwnErasure(before, t.parent_host);
  }

  void RmDir(const std::string& path) override {
    Target t;
    int code = Locate(path, t, kMayNameFolder);
    if (code == dos::kFileNotFound) code = dos::kPathNotFound;
    if (code != 0) throw IOError(code);
    if (t.is_nul || (!t.is_root && !t.entry.IsFolder())) {
      throw IOError(dos::kPathNotFound);
    }
    struct stat st {};
    if (lstat(t.host_path.c_str(), &st) != 0) RaiseErrno(errno, false);
    if (IsCurrentDirectoryOfAnyDrive(st)) {
      throw IOError(dos::kCurrentDirectory);
    }
    if (t.is_root || IsRootOfAnyDrive(st)) throw IOError(dos::kAccessDenied);
    int rc = rmdir(t.host_path.c_str());
    int err = errno;
    cache_.Drop(t.host_path);
    cache_.Drop(t.parent_host);
    if (rc != 0) RaiseErrno(err, false);
  }

  std::optional<FileIdentity> Identify(const std::string& path) override {
    Target t;
    if (Locate(path, t, kNamesFile) != 0 || t.is_nul) return std::nullopt;
    struct stat st {};
    int rc = t.is_root ? stat(t.host_path.c_str(), &st)
                       : lstat(t.host_path.c_str(), &st);
    if (rc != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
      return std::nullopt;
    }
    if (!t.is_root && !SameEntry(st, t.entry.st)) return std::nullopt;
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                  st.st_mtim.tv_nsec;
    id.ctime_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 +
                  st.st_ctim.tv_nsec;
    return id;
  }

  bool SameFile(const std::string& a, const std::string& b) override {
    std::optional<FileIdentity> x = Identify(a);
    std::optional<FileIdentity> y = Identify(b);
    return x && y && x->device == y->device && x->inode == y->inode;
  }

  std::optional<std::string> DosPathOfHost(
      const std::string& host_path) override {
    if (host_path.empty() || host_path[0] != '/') return std::nullopt;
    std::optional<std::vector<std::string>> parts = HostComponents(host_path);
    if (!parts) return std::nullopt;
    char best = 0;
    size_t best_len = 0;
    for (const auto& [letter, drive] : drives_) {
      std::optional<std::vector<std::string>> root = CanonicalRoot(drive.root);
      if (!root || root->size() > parts->size()) continue;
      if (!std::equal(root->begin(), root->end(), parts->begin())) continue;
      if (best == 0 || root->size() > best_len) {
        best = letter;
        best_len = root->size();
      }
    }
    if (best == 0) return std::nullopt;
    std::optional<std::vector<std::string>> names = NamesBelowRoot(
        best, std::vector<std::string>(parts->begin() + best_len, parts->end()),
        false, /*raise_read_errors=*/true);
    if (!names) return std::nullopt;
    return DosPathText(best, *names);
  }

 private:
  struct Drive {
    std::string root;              // host folder
    std::vector<std::string> cwd;  // DOS names from the root, as listed
  };

  static bool SameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }

  static int64_t StampNs(const struct timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
  }

  // Whether the file found `now` is the file `expected` describes, as it
  // was: its change time either the same, or the one this layer's own
  // attribute reset of it left, made when it still had the expected one.
  static bool UnchangedSince(const FileIdentity& now,
                             const FileIdentity& expected,
                             const AttributeSnapshot* own_reset) {
    if (!SameFileAndContent(now, expected)) return false;
    if (now.ctime_ns == expected.ctime_ns) return true;
    return own_reset != nullptr &&
           own_reset->ctime_before_ns == expected.ctime_ns &&
           own_reset->ctime_after_ns == now.ctime_ns;
  }

  // Attribute resets kept for undoing are few at a time (one per forced
  // erasure under way); past this many, the oldest are of no use.
  static constexpr size_t kMaxAttributeResets = 4096;

  static std::optional<std::vector<std::string>> CanonicalRoot(
      const std::string& root) {
    char resolved[PATH_MAX];
    if (realpath(root.c_str(), resolved) == nullptr) return std::nullopt;
    return HostComponents(resolved);
  }

  int CheckedHandle(FileHandle h) const {
    if (!open_files_.count(h)) throw IOError(dos::kInvalidHandle);
    return h;
  }

  // The view of a folder: a drive's own host folder (`is_root`) or a folder
  // found in a view. Returns 0 or the DOS code.
  // `listed_as`: its entry in the parent's view, for a folder found in one.
  int ListingOf(const std::string& host, bool is_root,
                std::shared_ptr<const FolderListing>& out,
                const struct stat* listed_as = nullptr) {
    int err = cache_.Get(host, is_root, out, listed_as);
    if (err == 0) return 0;
    if (is_root && (err == ENOENT || err == ENOTDIR)) return dos::kNotReady;
    if (err == ENOMEM) throw OutOfMemoryError();
    return DosCodeOfErrno(err, false);
  }

  // Walks the first `count` of `names` from the root of `letter`, each a
  // folder of its parent's view. Fills the host folder reached and the
  // names as listed. Returns 0 or the DOS code (3 for a missing folder).
  // `kept_by_notices`: whether every folder on the way is kept by change
  // notices, so that the same walk gives the same folder while the cache
  // changes nothing.
  int WalkFolders(char letter, const std::vector<std::string>& names,
                  size_t count, std::string& host,
                  std::vector<std::string>* listed,
                  std::shared_ptr<const FolderListing>* last = nullptr,
                  bool* kept_by_notices = nullptr, bool caught_up = false) {
    if (!caught_up) cache_.CatchUp();
    host = drives_[letter].root;
    std::shared_ptr<const FolderListing> listing;
    int code = ListingOf(host, true, listing);
    if (code != 0) return code;
    bool watched = listing->KeptByNotices();
    if (listed) listed->clear();
    for (size_t i = 0; i < count; ++i) {
      const ListedEntry* e = listing->Find(names[i]);
      if (e == nullptr || !e->IsFolder()) return dos::kPathNotFound;
      host = JoinHostPath(host, e->host_name);
      if (listed) listed->push_back(e->dos_name);
      struct stat listed_as = e->st;  // `e` lives in `listing`
      code = ListingOf(host, false, listing, &listed_as);
      if (code != 0) return code;
      watched = watched && listing->KeptByNotices();
    }
    if (last) *last = std::move(listing);
    if (kept_by_notices) *kept_by_notices = watched;
    return 0;
  }

  // A folder an absolute path's last name was looked up in lately.
  struct ResolvedFolder {
    std::string text;  // the path up to its last separator, as given
    uint64_t generation = 0;
    char drive = 0;
    bool at_root = false;  // the drive's root folder
    std::string host;
    std::shared_ptr<const FolderListing> root;     // the drive root's view
    std::shared_ptr<const FolderListing> listing;  // the folder's view
  };

  // The text of an absolute path "x:\...\name" up to its last separator,
  // when its last name is a plain one (not empty, "." or "..", no ':').
  static std::optional<std::string_view> FolderText(std::string_view path) {
    if (path.size() < 4 || path[1] != ':' ||
        !((path[0] >= 'a' && path[0] <= 'z') ||
          (path[0] >= 'A' && path[0] <= 'Z')) ||
        (path[2] != '\\' && path[2] != '/')) {
      return std::nullopt;
    }
    size_t separator = 2;
    bool colon = false;  // in the last name
    for (size_t i = 3; i < path.size(); ++i) {
      if (IsLeadByte(static_cast<unsigned char>(path[i]))) {
        if (i + 1 == path.size()) return std::nullopt;  // a lone lead byte
        ++i;
      } else if (path[i] == '\\' || path[i] == '/') {
        separator = i;
        colon = false;
      } else if (path[i] == ':') {
        colon = true;
      }
    }
    std::string_view last = path.substr(separator + 1);
    if (last.empty() || last == "." || last == ".." || colon) {
      return std::nullopt;
    }
    return path.substr(0, separator);
  }

  // The folder that holds the last name of `path`, as a walk would find it
  // now: taken from the folders resolved lately while the cache has changed
  // nothing since and the drive's root is still the folder it was. Null
  // when the path must be walked.
  // Takes in the cache's change notices first, for the walk too.
  const ResolvedFolder* RecentFolder(const std::string& path) {
    cache_.CatchUp();
    std::optional<std::string_view> text = FolderText(path);
    if (!text) return nullptr;
    for (const ResolvedFolder& r : resolved_) {
      if (r.generation != cache_.Generation() || r.text != *text) continue;
      const std::string& root = drives_[r.drive].root;
      std::shared_ptr<const FolderListing> now;
      if (ListingOf(root, true, now) != 0 || now != r.root ||
          r.generation != cache_.Generation()) {
        return nullptr;
      }
      return &r;
    }
    return nullptr;
  }

  // An erasure of this layer's changed nothing but the view of
  // `host_folder`, and no folder on any path: the folders resolved lately
  // stay good, with that folder's new view.
  void FollowOwnErasure(uint64_t before, const std::string& host_folder) {
    if (cache_.Generation() != before + 1) return;
    std::shared_ptr<const FolderListing> now = cache_.KeptView(host_folder);
    if (!now) return;
    for (ResolvedFolder& r : resolved_) {
      if (r.generation != before) continue;
      r.generation = cache_.Generation();
      if (r.host == host_folder) r.listing = now;
      if (drives_[r.drive].root == host_folder) r.root = now;
    }
  }

  void RememberFolder(const std::string& path, char drive,
                      const std::string& host,
                      const std::shared_ptr<const FolderListing>& listing,
                      bool at_root) {
    std::optional<std::string_view> text = FolderText(path);
    if (!text) return;
    std::shared_ptr<const FolderListing> root;
    if (ListingOf(drives_[drive].root, true, root) != 0) return;
    ResolvedFolder& r = resolved_[next_resolved_];
    next_resolved_ = (next_resolved_ + 1) % resolved_.size();
    r.text.assign(text->data(), text->size());
    r.generation = cache_.Generation();
    r.drive = drive;
    r.at_root = at_root;
    r.host = host;
    r.root = std::move(root);
    r.listing = listing;
  }

  // Whether a path given to Locate may end with a separator of its own.
  enum PathKind { kNamesFile, kMayNameFolder };

  // Resolves `path` to what it names. Returns 0 or the DOS code: 15 unknown
  // drive, 21 not ready, 3 missing folder on the way, 2 missing last name.
  // A path that ends with a separator of its own names a folder; where a
  // file is meant (`kNamesFile`) DOS refuses it with 3, as here.
  int Locate(const std::string& path, Target& t, PathKind kind) {
    if (const ResolvedFolder* r = RecentFolder(path)) {
      t.drive = r->drive;
      t.parent_host = r->host;
      std::string_view text = *FolderText(path);
      return LocateIn(*r->listing, path.substr(text.size() + 1), t);
    }
    std::optional<ParsedDosPath> parsed = ParseDosPath(path);
    if (path.empty() || !parsed) return dos::kPathNotFound;
    if (kind == kNamesFile && parsed->trailing_separator &&
        !parsed->names.empty()) {
      return dos::kPathNotFound;
    }
    t.drive = parsed->drive.value_or(current_);
    if (!drives_.count(t.drive)) return dos::kInvalidDrive;
    std::vector<std::string> names =
        ResolveNames(*parsed, drives_[t.drive].cwd);
    if (names.empty()) {
      t.is_root = true;
      return WalkFolders(t.drive, names, 0, t.host_path, nullptr);
    }
    // The walk's last view is the parent's, checked just now.
    std::shared_ptr<const FolderListing> listing;
    bool kept_by_notices = false;
    int code = WalkFolders(t.drive, names, names.size() - 1, t.parent_host,
                           nullptr, &listing, &kept_by_notices,
                           /*caught_up=*/true);
    if (code != 0) return code;
    if (kept_by_notices) {
      RememberFolder(path, t.drive, t.parent_host, listing,
                     names.size() == 1);
    }
    return LocateIn(*listing, names.back(), t);
  }

  // The rest of Locate: `name` in the folder `t.parent_host` whose view,
  // checked just now, is `listing`.
  static int LocateIn(const FolderListing& listing, const std::string& name,
                      Target& t) {
    if (IsNulDeviceName(name)) {
      t.is_nul = true;
      return 0;
    }
    const ListedEntry* e = listing.Find(name);
    if (e == nullptr) return dos::kFileNotFound;
    t.entry = *e;
    t.host_path = JoinHostPath(t.parent_host, e->host_name);
    return 0;
  }

  // Appends the entries of `folder` that match `pattern` and `attr`, read
  // afresh for a pattern with wildcards. Returns 0 or the errno.
  // `checked` is the folder's view as the walk to it just found it valid;
  // `reads_before`, the cache's count of reads before that walk.
  int CollectMatches(const std::string& folder, const FolderListing& checked,
                     int64_t reads_before, const std::string& pattern,
                     int attr, std::vector<SearchRec>& out) {
    std::shared_ptr<const FolderListing> listing;
    bool is_root = false;
    for (const auto& entry : drives_) is_root |= entry.second.root == folder;
    std::vector<const ListedEntry*> candidates;
    if (HasWildcards(pattern)) {
      // Sizes and attributes as they are now: a view read by this search's
      // own walk has them, any other is read afresh.
      int err = 0;
      if (checked.StatsAllRead() && checked.ReadNumber() > reads_before) {
        listing = cache_.KeptView(folder);
      }
      if (listing.get() != &checked) {
        listing.reset();
        err = cache_.Fresh(folder, is_root, listing);
      }
      if (err != 0) return err;
      for (const ListedEntry& e : listing->Entries()) {
        if (MatchesDosPattern(e.dos_name, pattern)) candidates.push_back(&e);
      }
    } else if (const ListedEntry* e = checked.Find(pattern)) {
      candidates.push_back(e);
    }
    const uint8_t selective = faHidden | faSysFile | faDirectory;
    for (const ListedEntry* e : candidates) {
      std::string host = JoinHostPath(folder, e->host_name);
      struct stat st = e->st;
      if (!HasWildcards(pattern)) {  // attributes and size as they are now
        if (lstat(host.c_str(), &st) != 0 || !SameEntry(st, e->st)) continue;
      }
      uint8_t a = ReadDosAttributes(host, st, e->dos_name, &attributes_);
      if ((a & selective & ~attr) != 0) continue;
      out.push_back(
          SearchRec{e->dos_name, a, S_ISDIR(st.st_mode) ? 0 : st.st_size, {}});
    }
    return 0;
  }

  bool IsCurrentDirectoryOfAnyDrive(const struct stat& st) {
    for (auto& [letter, drive] : drives_) {
      std::string host;
      if (WalkFolders(letter, drive.cwd, drive.cwd.size(), host, nullptr) != 0)
        continue;
      struct stat cwd {};
      if (stat(host.c_str(), &cwd) == 0 && SameEntry(cwd, st)) return true;
    }
    return false;
  }

  bool IsRootOfAnyDrive(const struct stat& st) {
    for (auto& entry : drives_) {
      struct stat root {};
      if (stat(entry.second.root.c_str(), &root) == 0 && SameEntry(root, st))
        return true;
    }
    return false;
  }

  // DOS names of the host path `host` on drive `letter`, when every host
  // name on the way is in the view; the last must be a folder when
  // `folder_only`.
  std::optional<std::vector<std::string>> NamesOfHost(char letter,
                                                      const std::string& host,
                                                      bool folder_only) {
    std::optional<std::vector<std::string>> parts = HostComponents(host);
    std::optional<std::vector<std::string>> root =
        CanonicalRoot(drives_[letter].root);
    if (!parts || !root || root->size() > parts->size() ||
        !std::equal(root->begin(), root->end(), parts->begin())) {
      return std::nullopt;
    }
    return NamesBelowRoot(
        letter,
        std::vector<std::string>(parts->begin() + root->size(), parts->end()),
        folder_only);
  }

  std::optional<std::vector<std::string>> NamesBelowRoot(
      char letter, const std::vector<std::string>& host_names,
      bool folder_only, bool raise_read_errors = false) {
    cache_.CatchUp();
    std::string host = drives_[letter].root;
    std::vector<std::string> names;
    struct stat listed_as {};
    for (size_t i = 0; i < host_names.size(); ++i) {
      std::shared_ptr<const FolderListing> listing;
      const int code =
          ListingOf(host, i == 0, listing, i == 0 ? nullptr : &listed_as);
      if (code != 0) {
        // A folder that went or is not ready has no DOS form; one that could
        // not be read (too many open files, access refused) says so.
        if (code == dos::kPathNotFound || code == dos::kFileNotFound ||
            code == dos::kNotReady || !raise_read_errors) {
          return std::nullopt;
        }
        throw IOError(code);
      }
      const ListedEntry* e = listing->FindHost(host_names[i]);
      bool last = i + 1 == host_names.size();
      if (e == nullptr || ((!last || folder_only) && !e->IsFolder())) {
        return std::nullopt;
      }
      names.push_back(e->dos_name);
      host = JoinHostPath(host, e->host_name);
      listed_as = e->st;
    }
    return names;
  }

  std::map<char, Drive> drives_;
  char current_ = 0;
  int file_mode_ = 0;
  std::set<int> open_files_;
  FolderListingCache cache_;
  StoredAttributeCache attributes_;
  // What SetFileAttr changed, by device and inode.
  std::map<std::pair<uint64_t, uint64_t>, AttributeSnapshot> attribute_resets_;
  // The folders of the last few paths, since a run goes back and forth
  // between a reference folder and a sweep folder.
  std::array<ResolvedFolder, 4> resolved_;
  size_t next_resolved_ = 0;
};

}  // namespace

DriveTable DefaultDriveTable() { return DriveTable{{'c', "/"}}; }

std::unique_ptr<FileServices> MakePosixFileServices(
    DriveTable drives, FolderValidation validation) {
  return std::make_unique<PosixFileServices>(std::move(drives), validation);
}

}  // namespace dupereap
