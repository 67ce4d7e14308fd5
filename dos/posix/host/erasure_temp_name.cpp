/*
 * Builds the temporary names from a tag and recognises them again by their form alone, without
 * touching the disk. Building and parsing share one marker and digit count, so changing either
 * means names already left on a disk are no longer recognised. Drawing the tag and renaming are
 * left to the caller.
 */
#include "dos/posix/host/erasure_temp_name.h"

#include <cstdio>

namespace dupereap {

namespace {

constexpr std::string_view kMarker = ".dupereap-erasing-";
constexpr size_t kTagDigits = 16;
// The form of earlier versions: ".dupereap-", eight hex digits, '-'.
constexpr std::string_view kEarlierMarker = ".dupereap-";
constexpr size_t kEarlierTagDigits = 8;
constexpr size_t kHostNameMax = 255;  // bytes, as NAME_MAX

bool LowerHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The own name after `marker`, `digits` lower-case hex digits and '-' at
// the start of `name`; nothing when `name` does not have that form, or
// names no file of its own ("", "." or "..").
std::optional<std::string> OwnNameAfter(std::string_view name,
                                        std::string_view marker,
                                        size_t digits) {
  if (name.substr(0, marker.size()) != marker) return std::nullopt;
  name.remove_prefix(marker.size());
  // The size is tested first so that name[digits] is in range; a name ending right after its
  // digits, as a temporary folder's does, stops here.
  if (name.size() <= digits || name[digits] != '-') return std::nullopt;
  for (size_t i = 0; i < digits; ++i) {
    if (!LowerHexDigit(name[i])) return std::nullopt;
  }
  name.remove_prefix(digits + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return std::string(name);
}

}  // namespace

std::optional<std::string> ErasureTempName(std::string_view host_name,
                                           uint64_t tag) {
  char digits[kTagDigits + 1];
  // Padded with zeros to the fixed width the parser counts on: tag 0x2a gives 000000000000002a.
  std::snprintf(digits, sizeof digits, "%016llx",
                static_cast<unsigned long long>(tag));
  std::string name;
  name.reserve(kMarker.size() + kTagDigits + 1 + host_name.size());
  name.append(kMarker).append(digits).append("-").append(host_name);
  // Marker, digits and hyphen take 18 + 16 + 1 = 35 bytes, so an own name of 220 bytes just fits
  // and one of 221 gives nothing.
  if (name.size() > kHostNameMax) return std::nullopt;
  return name;
}

std::string ErasureTempFolderName(uint64_t tag) {
  char digits[kTagDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx",
                static_cast<unsigned long long>(tag));
  return std::string(kMarker).append(digits);
}

bool IsErasureTempFolderName(std::string_view host_name) {
  // The exact length, 34 bytes, keeps out a file's temporary name, which goes on with a hyphen.
  if (host_name.size() != kMarker.size() + kTagDigits ||
      host_name.substr(0, kMarker.size()) != kMarker) {
    return false;
  }
  for (const char c : host_name.substr(kMarker.size())) {
    if (!LowerHexDigit(c)) return false;
  }
  return true;
}

std::optional<ErasureLeftoverName> ParseErasureTempName(
    std::string_view host_name) {
  if (auto own = OwnNameAfter(host_name, kMarker, kTagDigits)) {
    return ErasureLeftoverName{std::move(*own), true};
  }
  // A name with the current marker cannot match here: "erasing-" would stand where the eight
  // digits belong, and 'r' is no hex digit.
  if (auto own = OwnNameAfter(host_name, kEarlierMarker, kEarlierTagDigits)) {
    return ErasureLeftoverName{std::move(*own), false};
  }
  return std::nullopt;
}

}  // namespace dupereap
