// The preview layer's look at the disk as it would be: the searches
// (FindFirst, FindNext, FindClose) and the existence tests over them, the
// lookups that must not see what was recorded gone (ChDir, OpenRead,
// Identify, HostPathOf, DosPathOfHost), and the preview's own look into a
// folder for RmDir. The calls that would change the disk, recorded instead,
// are preview_recorded_changes.cpp; a path's place in the preview and what
// is recorded gone there, preview_places.cpp.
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

}  // namespace dupereap
