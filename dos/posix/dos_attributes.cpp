#include "dos/posix/dos_attributes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "dos/dos_error.h"
#include "dos/file_services.h"
#include "dos/posix/dos_result.h"
#include "dos/posix/host/change_stamps.h"
#include "dos/posix/host/host_at.h"
#include "dos/posix/host_xattr.h"

namespace dupereap {

namespace {

constexpr const char* kDosAttribName = "user.DOSATTRIB";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The hidden and system bits an entry shows when it has no DOSATTRIB.
uint8_t BitsWithoutXattr(std::string_view dos_name) {
  return !dos_name.empty() && dos_name[0] == '.' ? faHidden : 0;
}

bool NoXattrSupport(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

// More files than this and the cache starts afresh (24 bytes a slot, at
// most 1.6 slots a file kept, so at most some 10 MB).
constexpr size_t kMaxKeptAttributes = 1 << 18;
// Devices of kept files beyond this and the cache starts afresh too: only
// a run that mounts without end meets so many.
constexpr size_t kMaxKeptDevices = 256;
constexpr int kFirstTableBits = 10;
constexpr size_t kMaxDevicesKept = 64;

}  // namespace

std::optional<uint8_t> ParseDosAttrib(std::string_view value) {
  if (value.size() < 3 || value[0] != '0' ||
      (value[1] != 'x' && value[1] != 'X'))
    return std::nullopt;
  unsigned bits = 0;
  size_t i = 2;
  for (; i < value.size() && HexDigit(value[i]) >= 0; ++i) {
    bits = (bits << 4) | static_cast<unsigned>(HexDigit(value[i]));
    if (bits > 0xFFFF) return std::nullopt;
  }
  if (i == 2) return std::nullopt;
  return static_cast<uint8_t>(bits & 0xFF);
}

std::string FormatDosAttrib(uint8_t attr) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(attr));
  return text;
}

int64_t StoredAttributeCache::DeviceSlot(uint64_t device) const {
  for (size_t i = 0; i < devices_.size(); ++i) {
    if (devices_[i] == device) return static_cast<int64_t>(i);
  }
  return -1;
}

size_t StoredAttributeCache::SlotOf(uint32_t device_slot,
                                    uint64_t inode) const {
  // Fibonacci hashing: the high bits of the product spread inodes that
  // follow one another over the whole table.
  const uint64_t h =
      (inode ^ (static_cast<uint64_t>(device_slot) << 48)) *
      0x9E3779B97F4A7C15ULL;
  const size_t mask = kept_.size() - 1;
  size_t slot = static_cast<size_t>(h >> (64 - table_bits_));
  while (kept_[slot].state != kFree &&
         !(kept_[slot].inode == inode &&
           kept_[slot].device_slot == device_slot)) {
    slot = (slot + 1) & mask;
  }
  return slot;
}

void StoredAttributeCache::ClearKept() {
  kept_.clear();
  kept_.shrink_to_fit();
  kept_count_ = 0;
  table_bits_ = 0;
  devices_.clear();
}

void StoredAttributeCache::Grow() {
  std::vector<Kept> old;
  old.swap(kept_);
  table_bits_ = table_bits_ == 0 ? kFirstTableBits : table_bits_ + 1;
  kept_.assign(size_t{1} << table_bits_, Kept{0, 0, 0, kFree, 0});
  for (const Kept& k : old) {
    if (k.state != kFree) kept_[SlotOf(k.device_slot, k.inode)] = k;
  }
}

std::optional<std::optional<uint8_t>> StoredAttributeCache::Find(
    const struct stat& st) const {
  const int64_t device_slot = DeviceSlot(st.st_dev);
  if (device_slot < 0 || kept_.empty()) return std::nullopt;
  const Kept& k = kept_[SlotOf(static_cast<uint32_t>(device_slot), st.st_ino)];
  if (k.state == kFree || k.ctime_ns != StampNanoseconds(st.st_ctim)) {
    return std::nullopt;
  }
  // Built in place: GCC 12 takes a copied inner optional for one read
  // uninitialised.
  using Known = std::optional<std::optional<uint8_t>>;
  if (k.state == kNone) return Known(std::in_place, std::nullopt);
  return Known(std::in_place, k.stored);
}

void StoredAttributeCache::Keep(const struct stat& st,
                                std::optional<uint8_t> stored,
                                int64_t started) {
  const int64_t ctime = StampNanoseconds(st.st_ctim);
  if (!SettledBefore(ctime, started, st)) return;
  if (kept_count_ >= kMaxKeptAttributes) ClearKept();
  int64_t device_slot = DeviceSlot(st.st_dev);
  if (device_slot < 0) {
    if (devices_.size() >= kMaxKeptDevices) ClearKept();
    device_slot = static_cast<int64_t>(devices_.size());
    devices_.push_back(st.st_dev);
  }
  // At most four slots in five taken, so that a probe ends soon.
  if ((kept_count_ + 1) * 5 > kept_.size() * 4) Grow();
  const auto dev = static_cast<uint32_t>(device_slot);
  Kept& k = kept_[SlotOf(dev, st.st_ino)];
  if (k.state == kFree) ++kept_count_;
  k = Kept{static_cast<uint64_t>(st.st_ino), ctime, dev,
           stored ? kValue : kNone, stored.value_or(0)};
}

void StoredAttributeCache::FollowMounts(uint64_t mount_epoch) {
  if (mount_epoch == mount_epoch_) return;
  devices_without_.clear();
  mount_epoch_ = mount_epoch;
}

void StoredAttributeCache::LearnKeepsNoAttributes(uint64_t device) {
  // Devices are few; the bound only keeps a run that mounts and unmounts
  // without end from growing the set.
  if (devices_without_.size() >= kMaxDevicesKept) devices_without_.clear();
  devices_without_.insert(device);
}

uint8_t ReadDosAttributes(const std::string& host_path, const struct stat& st,
                          std::string_view dos_name,
                          StoredAttributeCache* cache) {
  uint8_t attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= faDirectory;
  if ((st.st_mode & S_IWUSR) == 0) attr |= faReadOnly;
  std::optional<uint8_t> stored;
  std::optional<std::optional<uint8_t>> known;
  if (cache != nullptr) {
    if (cache->KeepsNoAttributes(st.st_dev)) {
      known.emplace();  // none possible
    } else {
      known = cache->Find(st);
    }
  }
  if (known) {
    stored = *known;
  } else {
    const int64_t started = CoarseNow();
    char value[256];
    ssize_t n =
        GetHostXattr(host_path, kDosAttribName, value, sizeof value);
    int err = errno;
    if (n > 0) stored = ParseDosAttrib(std::string_view(value, n));
    // Only a definite answer is kept: a value, none, or none possible.
    if (cache != nullptr &&
        (n >= 0 || err == ENODATA || NoXattrSupport(err))) {
      cache->Keep(st, stored, started);
    }
    if (cache != nullptr && n < 0 && NoXattrSupport(err)) {
      cache->LearnKeepsNoAttributes(st.st_dev);
    }
  }
  if (stored) {
    attr |= *stored & (faHidden | faSysFile | faArchive);
  } else {
    attr |= BitsWithoutXattr(dos_name);
  }
  return attr;
}

std::error_code WriteDosAttributes(const std::string& host_path,
                                   const struct stat& st,
                                   std::string_view dos_name, int attr) {
  uint8_t stored = static_cast<uint8_t>(
      attr & (faReadOnly | faHidden | faSysFile | faArchive));
  if (S_ISDIR(st.st_mode)) stored |= faDirectory;
  std::string value = FormatDosAttrib(stored);
  if (SetHostXattr(host_path, kDosAttribName, value.data(), value.size(),
                   0) != 0) {
    int err = errno;
    if (!NoXattrSupport(err)) return DosErrorOfErrno(err, true);
    // No extended attributes here: only what the name already shows can be.
    if ((attr & (faHidden | faSysFile)) != BitsWithoutXattr(dos_name)) {
      return DosError(dos::kAccessDenied);
    }
  }
  mode_t mode = st.st_mode & 07777;
  mode_t wanted = (attr & faReadOnly) ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH))
                                      : (mode | S_IWUSR);
  if (wanted != mode) {
    const HostAt at(host_path);
    if (!at.Ok() || fchmodat(at.Dir(), at.Name(), wanted, 0) != 0) {
      return DosErrorOfLastErrno(true);
    }
  }
  return {};
}

}  // namespace dupereap
