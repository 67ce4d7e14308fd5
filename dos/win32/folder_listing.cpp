/*
 * Reads one host folder into a sorted DOS view and answers name lookups on it. A read takes the
 * clock, then the folder's stamp, then the entries, and trusts the view only if the stamp had
 * settled by that clock time. Names are converted and counted in a first pass; collisions and
 * non-files drop out in a second. The hash indexes hold positions in the entry vector, so they
 * must be rebuilt when it changes, as after an erasure taken over without a new listing.
 */
#include "dos/win32/folder_listing.h"

#include <algorithm>
#include <atomic>
#include <optional>

#include "dos/dos_names.h"
#include "dos/settled_stamps.h"
#include "dos/win32/host_files.h"
#include "dos/win32/wide_text.h"

namespace dupereap::win32 {

namespace {

// The granularity of a folder's stamp, by the stamp alone: NTFS and ReFS
// stamp a change with the system time of the clock tick (some 16 ms at
// most), Wine on Linux with the kernel's coarse clock (a few ms); FAT and
// others keep whole seconds, or two.
constexpr int64_t kFineMarginNs = 50000000LL;
// A stamp without a fraction of a second counts as coarse: 5000000000 gets the FAT granularity,
// 5000000100 the 50 ms margin. A fine clock that happens to hit a whole second merely gets the
// longer margin.
constexpr int64_t FolderStampGranularityNs(int64_t stamp_ns) {
  return stamp_ns % kNanosecondsPerSecond == 0 ? kFatGranularityNs
                                               : kFineMarginNs;
}

// A host entry being listed, before the case collisions are known.
struct Listed {
  std::wstring host_name;
  std::string dos_name;
  DWORD attributes;
  int64_t size;
};

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::atomic<int64_t> listings_read{0};
std::function<void(FolderStamp&)>& StampFilter() {
  static std::function<void(FolderStamp&)> filter;
  return filter;
}

}  // namespace

int64_t FolderListingsRead() { return listings_read.load(); }

void SetFolderStampFilterForTests(std::function<void(FolderStamp&)> filter) {
  StampFilter() = std::move(filter);
}

int64_t StampClockNow() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return NanosecondsOfFileTime(HundredsOf(now));
}

bool SettledBefore(int64_t stamp_ns, int64_t started_ns) {
  return StampSettled(stamp_ns, started_ns, FolderStampGranularityNs(stamp_ns));
}

DWORD ReadFolderStamp(const std::wstring& folder, bool is_drive_root,
                      FolderStamp& out) {
  OwnedHandle h = OpenToQuery(folder, is_drive_root);
  if (!h.ok()) return GetLastError();
  HandleFacts facts;
  if (!FactsOfHandle(h.get(), facts)) return GetLastError();
  // The path may by now lead to a file or a junction, whose stamp says nothing of the folder's
  // entries. A drive's root skips the second test, as it was opened with reparse points followed.
  if (!(facts.attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (!is_drive_root && (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
    return ERROR_PATH_NOT_FOUND;  // no longer the folder listed
  }
  out.volume = facts.identity.device;
  out.index = facts.identity.inode;
  out.write_ns = facts.identity.mtime_ns;
  out.change_ns = facts.identity.ctime_ns;
  if (StampFilter()) StampFilter()(out);
  return 0;
}

const ViewEntry* FolderListing::Find(std::string_view dos_name) const {
  auto it = by_key_.find(NameKey(dos_name));
  return it == by_key_.end() ? nullptr : &entries_[it->second];
}

const ViewEntry* FolderListing::FindHost(std::wstring_view host_name) const {
  auto it = by_host_.find(std::wstring(host_name));
  if (it != by_host_.end()) return &entries_[it->second];
  // A host path as a user typed it may differ in letter case from the
  // names listed; it names an entry only when no other name could be meant.
  const ViewEntry* match = nullptr;
  // The index knows exact names only, so this scans the view. It cannot stop at the first match,
  // because a second one makes the name ambiguous and the answer null.
  for (const ViewEntry& e : entries_) {
    if (EqualIgnoringCase(e.host_name, host_name)) {
      if (match != nullptr) return nullptr;
      match = &e;
    }
  }
  if (match == nullptr) return nullptr;
  // A matching left-out entry makes the name ambiguous too: the visible one might not be the file
  // meant. These names are kept in UTF-8 and must be UTF-16 again to be compared.
  for (const LeftOutName& l : left_out_) {
    std::optional<std::wstring> wide = WideOfUtf8(l.host_name);
    if (wide && EqualIgnoringCase(*wide, host_name)) return nullptr;
  }
  return match;
}

void FolderListing::TakeOwnErasure(std::wstring_view host_name,
                                   const FolderStamp& after) {
  auto it = by_host_.find(std::wstring(host_name));
  if (it != by_host_.end()) {
    // Erasing moves the later entries down by one, so both indexes go stale: with position 2 of
    // five gone, the old 3 and 4 become 2 and 3.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
    Index();
  }
  stamp_ = after;
  trusted_ = false;
  follows_own_erasures_ = true;
}

void FolderListing::Index() {
  by_key_.clear();
  by_host_.clear();
  by_key_.reserve(entries_.size());
  by_host_.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    by_key_.emplace(NameKey(entries_[i].dos_name), i);
    by_host_.emplace(entries_[i].host_name, i);
  }
}

DWORD FolderListing::Read(const std::wstring& folder, bool is_drive_root,
                          FolderListing& out, const FolderListing* earlier) {
  // `out` is emptied first, so `earlier` must be another object or it would lend no names. A read
  // that fails leaves `out` without entries and untrusted.
  out = FolderListing();
  listings_read.fetch_add(1);
  // Taken before the stamp is read: a later clock could make a fresh stamp look settled, and a
  // change during the listing might then go unnoticed.
  const int64_t started = StampClockNow();
  // The stamp before the first entry: a change the listing may miss
  // stamps the folder anew, after this reading.
  if (DWORD error = ReadFolderStamp(folder, is_drive_root, out.stamp_)) {
    return error;
  }
  const std::wstring pattern = JoinHostPath(folder, L"*");
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                 FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  std::vector<Listed> found;
  std::unordered_map<std::string, int> key_count;
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A drive's root has no "." or "..": an empty one lists nothing.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) {
      return error;
    }
  } else {
    do {
      const std::wstring_view name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      std::optional<std::string> dos_name;
      if (earlier != nullptr) {
        auto it = earlier->by_host_.find(std::wstring(name));
        if (it != earlier->by_host_.end()) {
          dos_name = earlier->entries_[it->second].dos_name;
        }
      }
      if (!dos_name) {
        std::optional<std::string> utf8 = Utf8OfWide(name);
        if (!utf8) {
          out.left_out_.push_back(
              {Utf8ForDisplay(name), LeftOutCause::kNoShiftJisForm});
          continue;
        }
        dos_name = DosNameOfHostName(*utf8);
        if (!dos_name) {  // never shown, so it collides with nothing
          out.left_out_.push_back({*utf8, WhyNoDosName(*utf8)});
          continue;
        }
      }
      // Counted before the attributes are looked at, so a link "A" still collides with a file "a"
      // and neither is shown under the shared DOS name.
      ++key_count[NameKey(*dos_name)];
      const bool folder_entry = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
      const int64_t size =
          folder_entry ? 0
                       : static_cast<int64_t>(
                             (static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                             data.nFileSizeLow);
      found.push_back(Listed{std::wstring(name), std::move(*dos_name),
                             data.dwFileAttributes, size});
    } while (FindNextFileW(find, &data));
    // Fetched before FindClose, which may overwrite it. An error other than the normal end fails
    // the read, since a partial view would make existing entries seem absent.
    const DWORD error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES) return error;
  }
  out.entries_.reserve(found.size());
  // A collision is certain only once the last name is counted. With "a", "A" and "b", the key of
  // the first two counts 2: both go, "b" stays.
  for (Listed& e : found) {
    if (key_count[NameKey(e.dos_name)] > 1) {
      out.left_out_.push_back(
          {Utf8ForDisplay(e.host_name), LeftOutCause::kCaseCollision});
      continue;
    }
    if (e.attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) {
      out.left_out_.push_back(
          {Utf8ForDisplay(e.host_name), LeftOutCause::kNotFileOrFolder});
      continue;
    }
    out.entries_.push_back(ViewEntry{std::move(e.dos_name),
                                     std::move(e.host_name), e.attributes,
                                     e.size});
  }
  std::sort(out.entries_.begin(), out.entries_.end(),
            [](const ViewEntry& a, const ViewEntry& b) {
              return a.dos_name < b.dos_name;  // bytes, as unsigned char
            });
  std::sort(out.left_out_.begin(), out.left_out_.end(),
            [](const LeftOutName& a, const LeftOutName& b) {
              return a.host_name < b.host_name;
            });
  out.Index();
  // The later of the two stamps decides, and its value picks the granularity. When it is too
  // recent the read still succeeds, only untrusted.
  out.trusted_ = SettledBefore(
      std::max(out.stamp_.write_ns, out.stamp_.change_ns), started);
  return 0;
}

}  // namespace dupereap::win32
