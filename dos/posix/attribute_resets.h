// Setting a file's attribute byte, and undoing what this layer set.
//
// The sweep clears a read-only attribute to erase a file it was asked to
// force (an attribute reset). Should the erasure then not happen (the file
// changed, or its match turned out to be a second view of it), the file is
// left as it was found: what each change took away is kept, by device and
// inode, and put back by Revert while no other change came after (the
// file's change time still the one the reset left). An erasure also uses
// it: the reset's own change time does not count as the file having
// changed, and a file with other links gets its attributes back on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <system_error>
#include <utility>

#include "dos/posix/host_erasure.h"
#include "dos/posix/path_resolver.h"

namespace dupereap {

class AttributeResets {
 public:
  explicit AttributeResets(PathResolver& resolver) : resolver_(resolver) {}

  // Sets the attribute byte of what `path` names (dos/posix/dos_attributes.h)
  // and keeps what a plain file had before: its Locate errors, access
  // denied for a root or the NUL device, file not found for an entry
  // replaced since it was listed.
  [[nodiscard]] std::error_code Set(const std::string& path, int attr);
  // Puts back what the last Set on the file `path` names took away, when no
  // other change came after; nothing otherwise.
  [[nodiscard]] std::error_code Revert(const std::string& path);

  // What this layer's last Set on the file took away, or null.
  const AttributeSnapshot* Of(uint64_t device, uint64_t inode) const;
  // The file went: nothing to put back.
  void Forget(uint64_t device, uint64_t inode);
  // This layer itself stamped the file's change time anew (an erasure that
  // moved it aside and back): the reset is still the last change anyone
  // else made, and can still be put back.
  void Restamped(uint64_t device, uint64_t inode, int64_t ctime_ns);

 private:
  // Resets kept for undoing are few at a time (one per forced erasure
  // under way); past this many, the oldest are of no use.
  static constexpr size_t kMaxKept = 4096;

  PathResolver& resolver_;
  std::map<std::pair<uint64_t, uint64_t>, AttributeSnapshot> kept_;
};

}  // namespace dupereap
