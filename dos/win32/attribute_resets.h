// Setting an entry's attribute byte, and undoing what this layer set.
//
// The attributes are the file system's own (read-only, hidden, system,
// archive: the DOS bits are the Win32 bits of the same values), set with
// SetFileAttributesW; the bits that are not DOS's (not indexed, offline,
// temporary) stay as the entry had them.
//
// The sweep clears a read-only attribute to erase a file it was asked to
// force (an attribute reset). Should the erasure then not happen, the file
// is left as it was found: what each change took away is kept, by volume
// and file index, and put back by Revert while no other change came after
// (the file's change time still the one the reset left). The checked
// erasure also uses it: the reset's own change time does not count as the
// file having changed, and a file with other links (whose attributes are
// theirs too) gets its attributes back before its name goes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <system_error>
#include <utility>

#include "dos/win32/path_resolver.h"

namespace dupereap::win32 {

// What a reset changed, as it was before.
struct AttributeSnapshot {
  uint64_t volume = 0;
  uint64_t index = 0;
  int64_t ctime_before_ns = 0;
  int64_t ctime_after_ns = -1;  // once made
  DWORD attributes = 0;         // before the reset
};

// The Win32 attributes for the DOS byte `attr` on an entry that has
// `attributes` now.
DWORD AttributesToSet(DWORD attributes, int attr);

class AttributeResets {
 public:
  explicit AttributeResets(PathResolver& resolver) : resolver_(resolver) {}

  // Sets the attribute byte of what `path` names: the walk's errors,
  // access denied for a root or the NUL device, file not found for an
  // entry replaced since it was listed, and the system's refusals.
  [[nodiscard]] std::error_code Set(const std::string& path, int attr);
  // Puts back what the last Set on that file took away, when no other
  // change came after; nothing otherwise. The errors of Set.
  [[nodiscard]] std::error_code Revert(const std::string& path);

  const AttributeSnapshot* Of(uint64_t volume, uint64_t index) const;
  void Forget(uint64_t volume, uint64_t index) { kept_.erase({volume, index}); }

 private:
  // One per forced erasure under way; past this many the oldest are of no
  // use.
  static constexpr size_t kMaxKept = 4096;

  PathResolver& resolver_;
  std::map<std::pair<uint64_t, uint64_t>, AttributeSnapshot> kept_;
};

}  // namespace dupereap::win32
