// The DOS attribute byte of a host entry. Read-only is the owner's write bit;
// hidden, system and archive come from the user.DOSATTRIB extended attribute
// in the text form Samba reads and writes ("0x22"); a name that begins with
// "." counts as hidden unless that attribute is present and says otherwise.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace dupereap {

// The bits of a user.DOSATTRIB value: "0x" and hex digits at its start (the
// text form; Samba's binary form begins with the same text). Nothing when the
// value does not begin so.
std::optional<uint8_t> ParseDosAttrib(std::string_view value);

// The user.DOSATTRIB value for `attr`: "0x" and lower-case hex digits.
std::string FormatDosAttrib(uint8_t attr);

// What user.DOSATTRIB held for files read lately, by device and inode. A
// value is used again only while the file's change time is the one it was
// read with (setting an extended attribute stamps it) and only if that stamp
// was settled when the value was read, so that no later change can keep it.
//
// Also the devices whose file system keeps no extended attributes at all
// (the read said ENOTSUP, as FAT, ramfs or an NFSv3 mount do): no file there
// is asked again. ENODATA says only that one file has none. A device number
// may name another file system once the first is unmounted, so what is
// known of devices holds only while the mount table is known unchanged
// (FolderListingCache::MountEpoch).
class StoredAttributeCache {
 public:
  // The value (or its absence) kept for the file whose lstat, read just
  // now, is `st`; nothing when it must be read.
  std::optional<std::optional<uint8_t>> Find(const struct stat& st) const;
  // Keeps what a read that started at `started` (CoarseNow) found.
  void Keep(const struct stat& st, std::optional<uint8_t> stored,
            int64_t started);

  // Forgets what it knows of devices unless `mount_epoch` is the one it
  // learnt them under.
  void FollowMounts(uint64_t mount_epoch);
  // Whether the file system of `device` is known to keep no extended
  // attributes.
  bool KeepsNoAttributes(uint64_t device) const {
    return devices_without_.count(device) != 0;
  }
  // The file system of `device` said it keeps no extended attributes.
  void LearnKeepsNoAttributes(uint64_t device);

 private:
  // One file's kept answer. Held in one flat table probed in place (no
  // node per file): most files of a scan have no attribute, and their
  // answers are the bulk of the cache.
  struct Kept {
    uint64_t inode;
    int64_t ctime_ns;
    uint32_t device_slot;  // into devices_
    uint8_t state;         // kFree, kNone or kValue
    uint8_t stored;
  };
  static constexpr uint8_t kFree = 0;
  static constexpr uint8_t kNone = 1;
  static constexpr uint8_t kValue = 2;

  // The slot of `device` in devices_, or -1 when no file of it is kept.
  int64_t DeviceSlot(uint64_t device) const;
  // The table slot of (device_slot, inode): where it is kept, or the free
  // slot where it would go.
  size_t SlotOf(uint32_t device_slot, uint64_t inode) const;
  void ClearKept();
  void Grow();

  std::vector<Kept> kept_;  // a power of two slots, or none
  size_t kept_count_ = 0;
  int table_bits_ = 0;
  // The devices of the files kept, few: a table slot names its device by
  // its place here, so that a slot stays small.
  std::vector<uint64_t> devices_;
  std::unordered_set<uint64_t> devices_without_;
  uint64_t mount_epoch_ = 0;
};

// The attribute byte of the entry at `host_path` whose lstat, read just now,
// is `st` and whose DOS name is `dos_name`. One extended-attribute read, or
// none when `cache` still knows its value or knows that its file system
// keeps none.
uint8_t ReadDosAttributes(const std::string& host_path, const struct stat& st,
                          std::string_view dos_name,
                          StoredAttributeCache* cache = nullptr);

// Sets the attribute byte of the entry at `host_path`: hidden, system and
// archive into user.DOSATTRIB, read-only through the write bits (set: no one
// may write; cleared: the owner may). Returns no error or the DOS error
// (dos/posix/dos_result.h); where the file system keeps no extended
// attributes, the request succeeds only when the hidden and system bits it
// asks for are what the entry shows without them.
[[nodiscard]] std::error_code WriteDosAttributes(const std::string& host_path,
                                                 const struct stat& st,
                                                 std::string_view dos_name,
                                                 int attr);

}  // namespace dupereap
