// The preview layer, one concept in one file, in this order: the searches
// (FindFirst, FindNext, FindClose) and the existence tests over them; the
// calls that would change the disk, recorded instead (SetFileAttr, Erase,
// EraseIfUnchanged, RevertFileAttr, RmDir); the lookups that must not see
// what was recorded gone (ChDir, OpenRead, Identify, SameFile,
// DosPathOfHost); then the bookkeeping they share: resolving a path to its
// folder and name, keys by device and inode, what is gone, the undo of a
// reset, and the folder tests of RmDir.
#include "dos/preview_file_services.h"

#include <algorithm>
#include <memory>

#include "dos/dos_error.h"
#include "dos/dos_names.h"
#include "dos/dos_path.h"
#include "dos/file_identity.h"
#include "text/sjis_text.h"

namespace dupereap {

namespace {

// The bits a search reports an entry by only when asked for them.
constexpr uint8_t kSelective = faHidden | faSysFile | faDirectory;
// The bits SetFileAttr sets; the folder bit stays what the entry is (a
// search takes it from the disk).
constexpr uint8_t kSettable = faReadOnly | faHidden | faSysFile | faArchive;

// The preview whose look into a folder (for RmDir) is under way on this
// thread, and how many host entries of it the view has left out so far:
// the inner services tell them on the searching thread, inside the search.
thread_local const PreviewFileServices* t_looking = nullptr;
thread_local int t_unseen_entries = 0;

// What SearchRec::state holds for a search of this preview: the entries
// found, gathered at its start as the real search does, and the next one.
struct PreviewSearch {
  std::vector<SearchRec> found;
  size_t next = 0;
};

std::string JoinName(const std::string& folder_text, const std::string& name) {
  return EndsWithOwnBackslash(folder_text) ? folder_text + name
                                           : folder_text + "\\" + name;
}

// Entries no erasure or removal reaches: the folder's own "." and "..",
// the volume label and the NUL device (no file of a view has that name).
bool IsSpecialEntry(const SearchRec& rec) {
  return rec.name == "." || rec.name == ".." || (rec.attr & faVolumeID) ||
         IsNulDeviceName(rec.name);
}

}  // namespace

PreviewFileServices::PreviewFileServices(FileServices& inner)
    : ForwardingFileServices(inner) {
  inner.SetPutBackLeftovers(false);
  inner.SetLeftOutObserver([this](const LeftOutEntry& entry) {
    if (t_looking == this) {
      ++t_unseen_entries;
      return;
    }
    std::function<void(const LeftOutEntry&)> observer;
    {
      const std::lock_guard<std::mutex> lock(observers_guard_);
      observer = left_out_observer_;
    }
    if (observer) observer(entry);
  });
  inner.SetPutBackObserver([this](const PutBackEntry& entry) {
    // A leftover the real search would put back is a file of the folder's
    // view under its own name, gone where this preview erased it, or told
    // left out under that name: not one more entry the view leaves out.
    if (t_looking == this) return;
    std::function<void(const PutBackEntry&)> observer;
    {
      const std::lock_guard<std::mutex> lock(observers_guard_);
      observer = put_back_observer_;
    }
    if (observer) observer(entry);
  });
}

PreviewFileServices::~PreviewFileServices() {
  inner().SetLeftOutObserver({});
  inner().SetPutBackObserver({});
}

void PreviewFileServices::SetLeftOutObserver(
    std::function<void(const LeftOutEntry&)> observer) {
  const std::lock_guard<std::mutex> lock(observers_guard_);
  left_out_observer_ = std::move(observer);
}

void PreviewFileServices::SetPutBackObserver(
    std::function<void(const PutBackEntry&)> observer) {
  const std::lock_guard<std::mutex> lock(observers_guard_);
  put_back_observer_ = std::move(observer);
}

void PreviewFileServices::ChDir(const std::string& path) {
  const Lock lock(guard_);
  if (!gone_.empty()) {
    int code = 0;
    const std::optional<Place> place = Resolve(path, false, code);
    if (place && GoneCode(*place) != 0) throw IOError(dos::kPathNotFound);
  }
  inner().ChDir(path);
}

int PreviewFileServices::FindFirst(const std::string& pattern, int attr,
                                   SearchRec& rec) {
  const Lock lock(guard_);
  FindClose(rec);
  std::optional<ParsedDosPath> parsed = ParseDosPath(pattern);
  // A pattern the real search takes apart: a folder and a last name.
  const bool takes_apart =
      parsed && !parsed->names.empty() && !parsed->trailing_separator;
  const std::string last = takes_apart ? parsed->names.back() : "";
  std::string folder_text;
  std::optional<HostKey> folder;
  if (takes_apart && !NothingRecorded()) {
    parsed->names.pop_back();
    int code = 0;
    if (const std::optional<Place> place = PlaceOf(*parsed, code)) {
      if (GoneCode(*place) != 0) return -dos::kPathNotFound;
      folder_text = PathText(*place, place->names.size());
      folder = HostKeyOf(folder_text);
    }
  }

  // A reset may have made a hidden or system entry one that a plain search
  // reports: the inner search is asked for those too, and the request is
  // applied below to the attributes as they would be.
  const bool widen = !shown_.empty() && attr != faVolumeID;
  const int asked = widen ? (attr | faHidden | faSysFile) : attr;
  SearchRec inner_rec;
  auto state = std::make_shared<PreviewSearch>();
  int result = inner().FindFirst(pattern, asked, inner_rec);
  if (result != 0) {
    inner().FindClose(inner_rec);
    return result;
  }
  for (; result == 0; result = inner().FindNext(inner_rec)) {
    SearchRec found{inner_rec.name, inner_rec.attr, inner_rec.size, {}};
    if (folder && !IsSpecialEntry(found)) {
      if (IsGone(*folder, found.name)) continue;
      const bool may_be_reset = std::any_of(
          shown_.begin(), shown_.end(),
          [&](const auto& kv) { return kv.second.listed_size == found.size; });
      if (may_be_reset) {
        const std::optional<HostKey> id =
            HostKeyOf(JoinName(folder_text, found.name));
        auto it = id ? shown_.find(*id) : shown_.end();
        if (it != shown_.end()) {
          found.attr = static_cast<uint8_t>(it->second.attr |
                                            (found.attr & faDirectory));
        }
      }
    }
    if ((found.attr & kSelective & ~attr) != 0) continue;
    state->found.push_back(std::move(found));
  }
  inner().FindClose(inner_rec);
  if (state->found.empty()) {
    return -(HasWildcards(last) ? dos::kNoMoreFiles : dos::kFileNotFound);
  }
  rec.state = state;
  return FindNext(rec);
}

int PreviewFileServices::FindNext(SearchRec& rec) {
  const Lock lock(guard_);
  auto* state = static_cast<PreviewSearch*>(rec.state.get());
  if (state == nullptr || state->next >= state->found.size()) {
    return -dos::kNoMoreFiles;
  }
  const SearchRec& found = state->found[state->next++];
  rec.name = found.name;
  rec.attr = found.attr;
  rec.size = found.size;
  return 0;
}

void PreviewFileServices::FindClose(SearchRec& rec) {
  const Lock lock(guard_);
  rec.state.reset();
}

bool PreviewFileServices::PlainSearchFinds(const std::string& path) {
  const Lock lock(guard_);
  if (NothingRecorded()) return ForwardingFileServices::PlainSearchFinds(path);
  return FileServices::PlainSearchFinds(path);  // through FindFirst here
}

bool PreviewFileServices::FolderSearchFinds(const std::string& name) {
  const Lock lock(guard_);
  if (NothingRecorded()) return ForwardingFileServices::FolderSearchFinds(name);
  return FileServices::FolderSearchFinds(name);  // through FindFirst here
}

int PreviewFileServices::SetFileAttr(const std::string& path, int attr) {
  const Lock lock(guard_);
  const Found f = Lookup(path, true);
  if (f.code != 0) return -f.code;
  if (f.is_root || f.is_nul) return -dos::kAccessDenied;
  const std::optional<FileIdentity> on_disk =
      inner().Identify(PathText(f.place, f.place.names.size()));
  if (!on_disk) return -dos::kFileNotFound;
  const HostKey id{on_disk->device, on_disk->inode};
  // As on the disk, only a plain file's reset is kept for undoing.
  if ((f.entry.attr & faDirectory) == 0) {
    auto before = shown_.find(id);
    undo_[id] = Undo{before == shown_.end()
                         ? std::nullopt
                         : std::optional<ShownAttributes>(before->second),
                     on_disk->ctime_ns};
  }
  shown_[id] =
      ShownAttributes{static_cast<uint8_t>(attr & kSettable), f.entry.size};
  return 0;
}

FileHandle PreviewFileServices::OpenRead(const std::string& path) {
  const Lock lock(guard_);
  if (!gone_.empty()) {
    int code = 0;
    if (const std::optional<Place> place = Resolve(path, true, code)) {
      if (const int gone = GoneCode(*place)) throw IOError(gone);
    }
  }
  return inner().OpenRead(path);
}

void PreviewFileServices::Erase(const std::string& path) {
  const Lock lock(guard_);
  const Found f = Lookup(path, true);
  if (f.code != 0) throw IOError(f.code);
  if (f.is_root || f.is_nul || (f.entry.attr & faDirectory)) {
    throw IOError(dos::kAccessDenied);
  }
  const std::optional<HostKey> id =
      HostKeyOf(PathText(f.place, f.place.names.size()));
  if (!id) throw IOError(dos::kFileNotFound);
  if (f.entry.attr & faReadOnly) throw IOError(dos::kAccessDenied);
  RecordGone(f);
  // Other links of the file keep what a reset gave it, as on the disk; the
  // unlink stamps their change time, after which a revert undoes nothing.
  undo_.erase(*id);
}

void PreviewFileServices::EraseIfUnchanged(const std::string& path,
                                           const FileIdentity& expected,
                                           const std::string& keep_path,
                                           const FileIdentity& keep) {
  const Lock lock(guard_);
  const Found t = Lookup(path, true);
  if (t.code != 0) throw IOError(t.code);
  if (t.is_root || t.is_nul || (t.entry.attr & faDirectory)) {
    throw IOError(dos::kAccessDenied);
  }
  const Found k = Lookup(keep_path, true);
  if (k.code != 0 || k.is_root || k.is_nul) throw IOError(dos::kAccessDenied);
  // The second test: one file shown twice by a stacking file system that
  // passes the inode number of the file below through (an overlay's merged
  // view of a lower file). The real erasure refuses these where one of the
  // folders is on such a file system, which only the host can say; on any
  // other, such a match of nanosecond stamps is no coincidence to expect.
  if (SameHostFile(keep, expected) ||
      SameInodeAndContentOnOtherDevices(expected, keep)) {
    throw IOError(dos::kAccessDenied);  // one file under both paths
  }
  // Asked afresh of the disk, as the real erasure asks: the file must be
  // the one compared, unchanged. No reset of this preview stamped it.
  const std::optional<FileIdentity> now =
      inner().Identify(PathText(t.place, t.place.names.size()));
  if (!now || !(*now == expected)) throw IOError(dos::kFileNotFound);
  if (t.entry.attr & faReadOnly) throw IOError(dos::kAccessDenied);
  // The real erasure looks at the kept file again once the erased one is
  // moved aside: a second view of the same file through a bind, overlay or
  // FUSE mount is then gone or stamped. No such move is made here, so such
  // a second view passes this test, which the real run refuses.
  const std::optional<FileIdentity> kept =
      inner().Identify(PathText(k.place, k.place.names.size()));
  if (!kept || (k.entry.attr & faDirectory) || !(*kept == keep)) {
    throw IOError(dos::kAccessDenied);
  }
  RecordGone(t);
  // Other links of the file get back what the reset took away.
  UndoLastReset({now->device, now->inode});
}

int PreviewFileServices::RevertFileAttr(const std::string& path) {
  const Lock lock(guard_);
  const Found f = Lookup(path, true);
  if (f.code != 0) return -f.code;
  if (f.is_root || f.is_nul) return 0;
  const std::optional<FileIdentity> on_disk =
      inner().Identify(PathText(f.place, f.place.names.size()));
  if (!on_disk) return -dos::kFileNotFound;
  const HostKey id{on_disk->device, on_disk->inode};
  auto it = undo_.find(id);
  if (it == undo_.end()) return 0;
  // Another change came after the reset: it is not undone.
  if (it->second.ctime_ns != on_disk->ctime_ns) {
    undo_.erase(it);
    return 0;
  }
  UndoLastReset(id);
  return 0;
}

void PreviewFileServices::RmDir(const std::string& path) {
  const Lock lock(guard_);
  const Found f = Lookup(path, false);
  if (f.code != 0) {
    // The missing last name of a folder's path is a missing path to DOS.
    throw IOError(f.code == dos::kFileNotFound ? dos::kPathNotFound : f.code);
  }
  if (f.is_nul || (!f.is_root && (f.entry.attr & faDirectory) == 0)) {
    throw IOError(dos::kPathNotFound);
  }
  const std::string text = PathText(f.place, f.place.names.size());
  const std::optional<HostKey> folder = HostKeyOf(text);
  if (!folder) throw IOError(dos::kPathNotFound);
  if (IsCurrentDirectoryOfAnyDrive(*folder)) {
    throw IOError(dos::kCurrentDirectory);
  }
  if (f.is_root || IsRootOfAnyDrive(*folder)) {
    throw IOError(dos::kAccessDenied);
  }
  if (!EmptiedFolder(text, *folder)) throw IOError(dos::kAccessDenied);
  RecordGone(f);
}

std::optional<FileIdentity> PreviewFileServices::Identify(
    const std::string& path) {
  const Lock lock(guard_);
  if (!gone_.empty()) {
    int code = 0;
    const std::optional<Place> place = Resolve(path, true, code);
    if (place && GoneCode(*place) != 0) return std::nullopt;
  }
  return inner().Identify(path);
}

std::optional<std::string> PreviewFileServices::HostPathOf(
    const std::string& dos_path) {
  const Lock lock(guard_);
  if (!gone_.empty()) {
    int code = 0;
    const std::optional<Place> place = Resolve(dos_path, false, code);
    if (place && GoneCode(*place) != 0) return std::nullopt;
  }
  return inner().HostPathOf(dos_path);
}

PreviewFileServices::IdentityPair PreviewFileServices::IdentifyBoth(
    const std::string& a, const std::string& b) {
  const Lock lock(guard_);
  return FileServices::IdentifyBoth(a, b);  // this preview's Identify
}

std::optional<std::string> PreviewFileServices::DosPathOfHost(
    const std::string& host_path) {
  const Lock lock(guard_);
  std::optional<std::string> dos = inner().DosPathOfHost(host_path);
  if (dos && !gone_.empty()) {
    int code = 0;
    const std::optional<Place> place = Resolve(*dos, false, code);
    if (place && GoneCode(*place) != 0) return std::nullopt;
  }
  return dos;
}

std::optional<PreviewFileServices::Place> PreviewFileServices::Resolve(
    const std::string& path, bool names_file, int& code) const {
  const std::optional<ParsedDosPath> parsed = ParseDosPath(path);
  if (path.empty() || !parsed ||
      (names_file && parsed->trailing_separator && !parsed->names.empty())) {
    code = dos::kPathNotFound;
    return std::nullopt;
  }
  return PlaceOf(*parsed, code);
}

std::optional<PreviewFileServices::Place> PreviewFileServices::PlaceOf(
    const ParsedDosPath& parsed, int& code) const {
  const char letter = parsed.drive.value_or(inner().CurrentDrive());
  const std::vector<char> drives = inner().Drives();
  if (std::find(drives.begin(), drives.end(), letter) == drives.end()) {
    code = dos::kInvalidDrive;
    return std::nullopt;
  }
  const std::optional<ParsedDosPath> cwd = ParseDosPath(inner().GetDir(letter));
  Place place;
  place.drive = letter;
  place.names =
      ResolveNames(parsed, cwd ? cwd->names : std::vector<std::string>{});
  return place;
}

std::string PreviewFileServices::PathText(const Place& place, size_t count) {
  return DosPathText(place.drive,
                     std::vector<std::string>(place.names.begin(),
                                              place.names.begin() + count));
}

std::optional<PreviewFileServices::HostKey> PreviewFileServices::HostKeyOf(
    const std::string& path) const {
  const std::optional<FileIdentity> id = inner().Identify(path);
  if (!id) return std::nullopt;
  return HostKey{id->device, id->inode};
}

int PreviewFileServices::GoneCode(const Place& place) const {
  const size_t n = place.names.size();
  for (size_t i = 0; i < n; ++i) {
    const std::string key = NameKey(place.names[i]);
    if (gone_names_.count(key) == 0) continue;
    const std::optional<HostKey> folder = HostKeyOf(PathText(place, i));
    if (folder && gone_.count({folder->first, folder->second, key}) != 0) {
      return i + 1 == n ? dos::kFileNotFound : dos::kPathNotFound;
    }
  }
  return 0;
}

bool PreviewFileServices::IsGone(const HostKey& folder,
                                 const std::string& name) const {
  return gone_.count({folder.first, folder.second, NameKey(name)}) != 0;
}

PreviewFileServices::Found PreviewFileServices::Lookup(const std::string& path,
                                                       bool names_file) {
  Found f;
  std::optional<Place> place = Resolve(path, names_file, f.code);
  if (!place) return f;
  f.place = std::move(*place);
  const size_t n = f.place.names.size();
  if (n == 0) {
    f.is_root = true;
    if (!HostKeyOf(PathText(f.place, 0))) f.code = dos::kNotReady;
    return f;
  }
  const std::string& last = f.place.names.back();
  if (HasWildcards(last)) {
    // No entry of a view has such a name: only its folder may be there.
    Place folder = f.place;
    folder.names.pop_back();
    const bool folder_there =
        GoneCode(folder) == 0 && HostKeyOf(PathText(folder, n - 1));
    f.code = folder_there ? dos::kFileNotFound : dos::kPathNotFound;
    return f;
  }
  // The preview's own search: what went is not found, a reset shows.
  SearchRec rec;
  const int result =
      FindFirst(PathText(f.place, n), faHidden | faSysFile | faDirectory, rec);
  if (result != 0) {
    f.code = -result;
  } else if (IsNulDeviceName(last)) {
    f.is_nul = true;
  } else {
    f.entry = SearchRec{rec.name, rec.attr, rec.size, {}};
  }
  FindClose(rec);
  return f;
}

void PreviewFileServices::RecordGone(const Found& found) {
  const std::vector<std::string>& names = found.place.names;
  const std::optional<HostKey> folder =
      HostKeyOf(PathText(found.place, names.size() - 1));
  if (!folder) return;
  const std::string key = NameKey(names.back());
  gone_.insert({folder->first, folder->second, key});
  gone_names_.insert(key);
}

void PreviewFileServices::UndoLastReset(const HostKey& id) {
  auto it = undo_.find(id);
  if (it == undo_.end()) return;
  if (it->second.before) {
    shown_[id] = *it->second.before;
  } else {
    shown_.erase(id);
  }
  undo_.erase(it);
}

bool PreviewFileServices::EmptiedFolder(const std::string& folder_text,
                                        const HostKey& folder) {
  SearchRec rec;
  // The inner services tell, inside this search, what the view leaves out.
  struct LookScope {
    explicit LookScope(const PreviewFileServices* preview) {
      t_looking = preview;
      t_unseen_entries = 0;
    }
    LookScope(const LookScope&) = delete;
    LookScope& operator=(const LookScope&) = delete;
    ~LookScope() { t_looking = nullptr; }
  };
  int result = 0;
  bool unseen = false;
  {
    const LookScope look(this);
    result = inner().FindFirst(JoinName(folder_text, "*.*"), faAnyFile, rec);
    unseen = t_unseen_entries > 0;
  }
  // A folder that cannot be listed is not taken for empty; nor one whose
  // host listing holds what the view leaves out, which the host's removal
  // of it would meet.
  bool emptied = !unseen && (result == -dos::kNoMoreFiles || result == 0);
  for (; result == 0 && emptied; result = inner().FindNext(rec)) {
    if (rec.name == "." || rec.name == "..") continue;
    emptied = IsGone(folder, rec.name);
  }
  inner().FindClose(rec);
  return emptied;
}

bool PreviewFileServices::IsCurrentDirectoryOfAnyDrive(
    const HostKey& folder) const {
  for (char drive : inner().Drives()) {
    try {
      if (HostKeyOf(inner().GetDir(drive)) == folder) return true;
    } catch (const IOError&) {
      // A drive whose current directory cannot be had holds none.
    }
  }
  return false;
}

bool PreviewFileServices::IsRootOfAnyDrive(const HostKey& folder) const {
  for (char drive : inner().Drives()) {
    if (HostKeyOf(std::string(1, drive) + ":\\") == folder) return true;
  }
  return false;
}

}  // namespace dupereap
