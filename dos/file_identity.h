// A host file's identity and stamps, and the few ways they are compared:
// written once here so that every erasure, verdict and view asks the same
// question with the same fields.
//
//   SameHostFile        one file: device and inode (SameHostFileAsStat
//                       of an identity and a POSIX stat)
//   SameFileAndContent  one file with the same size and modification time
//                       (the change time left out: a rename, an attribute
//                       reset stamp it)
//   UnchangedSince      one file as it was: the above, and its change time
//                       the same or the one this layer's own reset left
//   SameInodeAndContentOnOtherDevices
//                       what a stacking file system that passes the inode
//                       number below through shows of one file
//
// When stamps count as settled is dos/settled_stamps.h.
#pragma once

#include <cstdint>

namespace dupereap {

// Identity and change stamps of a host file, for same-file tests and for
// trusting what was learnt of a file earlier in a run.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t mtime_ns = 0;
  int64_t ctime_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The same host file: device and inode, whatever its stamps.
constexpr bool SameHostFile(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

// The same host file with the same content stamps: size and modification
// time. The change time is left out: a rename stamps it.
constexpr bool SameFileAndContent(const FileIdentity& a,
                                  const FileIdentity& b) {
  return SameHostFile(a, b) && a.size == b.size && a.mtime_ns == b.mtime_ns;
}

// Whether the file found `now` is the file `expected` describes, as it
// was: its change time either the same, or the one this layer's own
// attribute reset of it left, made when it still had the expected one.
// `OwnReset` is a host's note of such a reset (its change time before and
// after: `ctime_before_ns`, `ctime_after_ns`); null when there was none.
template <typename OwnReset>
constexpr bool UnchangedSince(const FileIdentity& now,
                              const FileIdentity& expected,
                              const OwnReset* own_reset) {
  if (!SameFileAndContent(now, expected)) return false;
  if (now.ctime_ns == expected.ctime_ns) return true;
  return own_reset != nullptr &&
         own_reset->ctime_before_ns == expected.ctime_ns &&
         own_reset->ctime_after_ns == now.ctime_ns;
}

// `id` is the file of a host stat or of a view's entry (dos/posix/view/
// entry_stat.h): its st_dev and st_ino.
template <typename Stat>
constexpr bool SameHostFileAsStat(const FileIdentity& id, const Stat& st) {
  return id.device == static_cast<uint64_t>(st.st_dev) &&
         id.inode == static_cast<uint64_t>(st.st_ino);
}

// Other devices, the same inode number and the same content stamps: how an
// overlay's merged view (or a FUSE view) of a lower file shows that one
// file a second time. Only a look at the file systems tells it from a
// coincidence.
constexpr bool SameInodeAndContentOnOtherDevices(const FileIdentity& a,
                                                 const FileIdentity& b) {
  return a.device != b.device && a.inode == b.inode && a.size == b.size &&
         a.mtime_ns == b.mtime_ns;
}

}  // namespace dupereap
