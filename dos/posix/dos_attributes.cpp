#include "dos/posix/dos_attributes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "dos/dos_error.h"
#include "dos/file_services.h"
#include "dos/posix/dos_result.h"
#include "dos/posix/host_xattr.h"
#include "dos/view/change_stamps.h"
#include "dos/view/host_at.h"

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

// More files than this and the cache starts afresh (some 50 bytes each).
constexpr size_t kMaxKeptAttributes = 1 << 18;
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

std::optional<std::optional<uint8_t>> StoredAttributeCache::Find(
    const struct stat& st) const {
  auto it = kept_.find(Key{st.st_dev, st.st_ino});
  if (it == kept_.end() ||
      it->second.ctime_ns != StampNanoseconds(st.st_ctim)) {
    return std::nullopt;
  }
  return it->second.stored;
}

void StoredAttributeCache::Keep(const struct stat& st,
                                std::optional<uint8_t> stored,
                                int64_t started) {
  const int64_t ctime = StampNanoseconds(st.st_ctim);
  if (!SettledBefore(ctime, started, st)) return;
  if (kept_.size() >= kMaxKeptAttributes) kept_.clear();
  kept_[Key{st.st_dev, st.st_ino}] = Kept{ctime, stored};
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
