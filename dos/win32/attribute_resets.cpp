/*
 * Set changes the attributes of a located entry and, for a file, records in kept_ what they were
 * and the change times on both sides of the call; Revert uses that record up. Both first look at
 * the entry afresh through a handle. Records go by volume and file index, so the path a file is
 * reached by does not matter, and Of and Forget give the erasure code the same map.
 */
#include "dos/win32/attribute_resets.h"

#include "dos/dos_error.h"
#include "dos/file_identity.h"
#include "dos/file_services.h"
#include "dos/win32/host_files.h"
#include "dos/win32/win32_errors.h"

namespace dupereap::win32 {

namespace {

constexpr DWORD kDosBits = faReadOnly | faHidden | faSysFile | faArchive;
// The bits SetFileAttributesW takes besides the DOS ones.
constexpr DWORD kOtherSettable = FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                 FILE_ATTRIBUTE_OFFLINE |
                                 FILE_ATTRIBUTE_TEMPORARY;

// The facts of the entry `t` names, checked to be the one listed.
DosResult<HandleFacts> FactsOfListed(const Target& t) {
  OwnedHandle h = OpenToQuery(t.host_path, false);
  if (!h.ok()) return DosErrorOfLastWin32(true);
  HandleFacts facts;
  if (!FactsOfHandle(h.get(), facts)) return DosErrorOfLastWin32(true);
  if ((facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      ((facts.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) !=
          t.entry.IsFolder()) {
    return DosError(dos::kFileNotFound);  // replaced since it was listed
  }
  return facts;
}

}  // namespace

DWORD AttributesToSet(DWORD attributes, int attr) {
  // With attributes 0x2021 (not indexed, archive, read-only) and `attr` 0x20, 0x2000 | 0x20 gives
  // 0x2020: only read-only goes.
  const DWORD wanted = (attributes & kOtherSettable) |
                       (static_cast<DWORD>(attr) & kDosBits);
  // In the FILE_BASIC_INFO the checked erasure fills from this result, zero means "leave the
  // attributes alone", so an empty set must be spelt as normal.
  return wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted;
}

std::error_code AttributeResets::Set(const std::string& path, int attr) {
  const DosResult<Target> found = resolver_.Locate(path, PathKind::kNamesFile);
  if (!found.ok()) return found.error();
  const Target& t = *found;
  if (t.is_root || t.is_nul) return DosError(dos::kAccessDenied);
  const DosResult<HandleFacts> listed = FactsOfListed(t);
  if (!listed.ok()) return listed.error();
  const HandleFacts& before = *listed;
  if (!SetFileAttributesW(t.host_path.c_str(),
                          AttributesToSet(before.attributes, attr))) {
    return DosErrorOfLastWin32(true);
  }
  if (t.entry.IsFolder()) return {};
  AttributeSnapshot s;
  s.volume = before.identity.device;
  s.index = before.identity.inode;
  s.ctime_before_ns = before.identity.ctime_ns;
  s.attributes = before.attributes;
  // The set itself can move the change time, so it is read again. If that look fails or meets
  // another file, ctime_after_ns stays -1 and Revert leaves the attributes alone.
  OwnedHandle h = OpenToQuery(t.host_path, false);
  HandleFacts after;
  if (h.ok() && FactsOfHandle(h.get(), after) &&
      SameHostFile(after.identity, before.identity)) {
    s.ctime_after_ns = after.identity.ctime_ns;
  }
  if (kept_.size() >= kMaxKept) kept_.clear();
  // A second Set on the file replaces its record, so Revert goes back one step, not to the first
  // state.
  kept_[{s.volume, s.index}] = s;
  return {};
}

std::error_code AttributeResets::Revert(const std::string& path) {
  const DosResult<Target> found = resolver_.Locate(path, PathKind::kNamesFile);
  if (!found.ok()) return found.error();
  const Target& t = *found;
  if (t.is_root || t.is_nul) return {};
  const DosResult<HandleFacts> listed = FactsOfListed(t);
  if (!listed.ok()) return listed.error();
  const HandleFacts& now = *listed;
  auto it = kept_.find({now.identity.device, now.identity.inode});
  if (it == kept_.end()) return {};
  const AttributeSnapshot s = it->second;
  // The record goes whether or not anything is put back; `s` is a copy because erasing invalidates
  // `it`.
  kept_.erase(it);
  // Another change came after the reset: it is not undone.
  if (now.identity.ctime_ns != s.ctime_after_ns) return {};
  if (!SetFileAttributesW(t.host_path.c_str(),
                          AttributesToSet(now.attributes, s.attributes))) {
    return DosErrorOfLastWin32(true);
  }
  return {};
}

const AttributeSnapshot* AttributeResets::Of(uint64_t volume,
                                             uint64_t index) const {
  // The pointer is into kept_: it dangles once Forget, Revert or a clearing Set removes the
  // record.
  auto it = kept_.find({volume, index});
  return it == kept_.end() ? nullptr : &it->second;
}

}  // namespace dupereap::win32
