#include "dos/win32/open_files.h"

#include <algorithm>

#include "dos/dos_error.h"
#include "dos/win32/folder_listing.h"
#include "dos/win32/host_files.h"
#include "dos/win32/win32_errors.h"

namespace dupereap::win32 {

namespace {

// Reads of at most this many bytes at a time: ReadFile counts in DWORDs.
constexpr DWORD kMostPerRead = 1u << 30;

// What others may do with a file while it is open here: read, write and
// delete it ("deny none"), as a reader should let them.
constexpr DWORD kReadersShareMode =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Volumes are few; the bound only keeps a run that meets volumes without
// end from growing the table.
constexpr size_t kMostVolumesKept = 256;

// The kind of the file system `h` is on, by its name.
StampFileSystem StampFileSystemOfHandle(HANDLE h) {
  wchar_t name[MAX_PATH + 1] = {};
  if (!GetVolumeInformationByHandleW(h, nullptr, 0, nullptr, nullptr, nullptr,
                                     name, MAX_PATH + 1)) {
    return StampFileSystem::kFat;  // not told: the coarsest
  }
  const std::wstring fs(name);
  if (fs == L"FAT" || fs == L"FAT32" || fs == L"exFAT" || fs == L"vfat") {
    return StampFileSystem::kFat;
  }
  return StampFileSystem::kUnknown;
}

// The system time's tick: the increment of GetSystemTimeAdjustment (in
// 100 ns units, ~15.6 ms), by which file times advance.
int64_t SystemTimeTickNs() {
  static const int64_t tick = [] {
    DWORD adjustment = 0, increment = 0;
    BOOL disabled = FALSE;
    if (!GetSystemTimeAdjustment(&adjustment, &increment, &disabled) ||
        increment == 0) {
      return int64_t{15625000};
    }
    return static_cast<int64_t>(increment) * 100;
  }();
  return tick;
}

}  // namespace

OpenFiles::OpenFiles() : slots_(std::make_unique<Slot[]>(kSlots)) {}

OpenFiles::~OpenFiles() {
  for (size_t i = 0; i < kSlots; ++i) {
    HANDLE h = slots_[i].handle.load();
    if (h != nullptr) CloseHandle(h);
  }
}

DosResult<Target> OpenFiles::Find(PathResolver& resolver,
                                  const std::string& path) {
  DosResult<Target> found = resolver.Locate(path, PathKind::kNamesFile);
  if (!found.ok()) return found;
  const Target& t = *found;
  if (t.is_root || (!t.is_nul && t.entry.IsFolder())) {
    return DosError(dos::kAccessDenied);
  }
  return found;
}

DosResult<FileHandle> OpenFiles::OpenFound(const Target& t) {
  const std::wstring path = t.is_nul ? L"\\\\.\\NUL" : t.host_path;
  OwnedHandle h(CreateFileW(
      path.c_str(), GENERIC_READ, kReadersShareMode, nullptr,
      OPEN_EXISTING,
      t.is_nul ? 0 : FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN,
      nullptr));
  if (!h.ok()) return DosErrorOfLastWin32(true);
  if (!t.is_nul) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h.get(), &info)) {
      return DosErrorOfLastWin32(true);
    }
    if (info.dwFileAttributes &
        (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
         FILE_ATTRIBUTE_DEVICE)) {
      return DosError(dos::kFileNotFound);  // replaced since it was listed
    }
  }
  const std::lock_guard<std::mutex> lock(claim_lock_);
  for (size_t n = 0; n < kSlots; ++n) {
    const size_t i = (next_free_hint_ + n) % kSlots;
    if (slots_[i].handle.load(std::memory_order_acquire) != nullptr) continue;
    slots_[i].nul.store(t.is_nul, std::memory_order_relaxed);
    slots_[i].handle.store(h.Release(), std::memory_order_release);
    next_free_hint_ = (i + 1) % kSlots;
    return static_cast<FileHandle>(i);
  }
  return DosError(dos::kTooManyOpenFiles);
}

DosResult<const OpenFiles::Slot*> OpenFiles::SlotOf(FileHandle h) const {
  if (h < 0 || static_cast<size_t>(h) >= kSlots ||
      slots_[h].handle.load(std::memory_order_acquire) == nullptr) {
    return DosError(dos::kInvalidHandle);
  }
  return &slots_[h];
}

DosResult<int64_t> OpenFiles::FileSize(FileHandle h) const {
  const DosResult<const Slot*> slot = SlotOf(h);
  if (!slot.ok()) return slot.error();
  const Slot& s = **slot;
  if (s.nul.load(std::memory_order_relaxed)) return int64_t{0};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(s.handle.load(), &size)) {
    return DosErrorOfLastWin32(true);
  }
  return int64_t{size.QuadPart};
}

DosResult<bool> OpenFiles::Eof(FileHandle h) const {
  const DosResult<const Slot*> slot = SlotOf(h);
  if (!slot.ok()) return slot.error();
  const Slot& s = **slot;
  if (s.nul.load(std::memory_order_relaxed)) return true;
  LARGE_INTEGER zero{}, pos{}, size{};
  if (!SetFilePointerEx(s.handle.load(), zero, &pos, FILE_CURRENT) ||
      !GetFileSizeEx(s.handle.load(), &size)) {
    return DosErrorOfLastWin32(true);
  }
  return pos.QuadPart >= size.QuadPart;
}

DosResult<size_t> OpenFiles::BlockRead(FileHandle h, void* buffer,
                                       size_t count) const {
  const DosResult<const Slot*> slot = SlotOf(h);
  if (!slot.ok()) return slot.error();
  const Slot& s = **slot;
  size_t done = 0;
  while (done < count) {
    const DWORD want =
        static_cast<DWORD>(std::min<size_t>(count - done, kMostPerRead));
    DWORD got = 0;
    if (!ReadFile(s.handle.load(), static_cast<char*>(buffer) + done, want,
                  &got, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      return DosErrorOfWin32(error, true);
    }
    if (got == 0) break;
    done += got;
    // A plain file's read comes back short only at its end.
    if (got < want) break;
  }
  return done;
}

std::error_code OpenFiles::Close(FileHandle h) {
  if (h < 0 || static_cast<size_t>(h) >= kSlots) {
    return DosError(dos::kInvalidHandle);
  }
  // Out of the table before the system handle is closed: the slot may be
  // claimed by another thread's open at once.
  HANDLE handle = slots_[h].handle.exchange(nullptr, std::memory_order_acq_rel);
  if (handle == nullptr) return DosError(dos::kInvalidHandle);
  if (!CloseHandle(handle)) return DosErrorOfLastWin32(true);
  return {};
}

DosResult<FileIdentity> OpenFiles::IdentifyOpen(FileHandle h) const {
  const DosResult<const Slot*> slot = SlotOf(h);
  if (!slot.ok()) return slot.error();
  const Slot& s = **slot;
  if (s.nul.load(std::memory_order_relaxed)) return FileIdentity{};
  HandleFacts facts;
  if (!FactsOfHandle(s.handle.load(), facts)) {
    return DosErrorOfLastWin32(true);
  }
  return facts.identity;
}

}  // namespace dupereap::win32

namespace dupereap::win32 {

DosResult<int64_t> OpenFiles::NanosecondsUntilSettled(
    FileHandle h, const FileIdentity& identity) {
  const DosResult<const Slot*> slot = SlotOf(h);
  if (!slot.ok()) return slot.error();
  const Slot& s = **slot;
  if (s.nul.load(std::memory_order_relaxed)) return int64_t{0};
  StampFileSystem kind;
  {
    const std::lock_guard<std::mutex> lock(kinds_lock_);
    auto it = kinds_.find(identity.device);
    if (it != kinds_.end()) {
      kind = it->second;
    } else {
      kind = StampFileSystemOfHandle(s.handle.load());
      if (kinds_.size() >= kMostVolumesKept) kinds_.clear();
      kinds_.emplace(identity.device, kind);
    }
  }
  // Both stamps, on every volume: NTFS keeps a change time, but any
  // program may set it (SetFileInformationByHandle, FileBasicInfo), so it
  // proves no more than the last-write time does.
  const int64_t granularity = StampGranularityNs(
      kind, identity.mtime_ns, identity.ctime_ns, SystemTimeTickNs());
  return dupereap::NanosecondsUntilSettled(
      identity.mtime_ns, identity.ctime_ns, StampClockNow(), granularity);
}

}  // namespace dupereap::win32
