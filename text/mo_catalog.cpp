/*
 * Reads a compiled message catalog in place. Parse checks the header, both tables, the bounds of
 * each string and the sort order once; the lookups afterwards make no checks of their own and rely
 * on it. An index given to Original or Translation must therefore be below Size(), and the views
 * handed out point into the caller's bytes.
 */
#include "text/mo_catalog.h"

#include <cstring>

namespace dupereap {

namespace {

constexpr uint32_t kMagic = 0x950412de;
constexpr uint32_t kMagicSwapped = 0xde120495;

uint32_t ReadWord(std::string_view bytes, uint32_t offset, bool swapped) {
  uint32_t word;
  // Copied bytewise, since the view's data need not be aligned for a uint32_t.
  std::memcpy(&word, bytes.data() + offset, sizeof word);
  if (swapped) {
    word = (word >> 24) | ((word >> 8) & 0xff00) | ((word << 8) & 0xff0000) |
           (word << 24);
  }
  return word;
}

}  // namespace

std::optional<MoCatalog> MoCatalog::Parse(std::string_view bytes) {
  // magic, revision, count, originals' table, translations' table.
  if (bytes.size() < 20) return std::nullopt;
  // Read in this machine's order: a magic number that comes out reversed shows that the later
  // words need swapping.
  const uint32_t magic = ReadWord(bytes, 0, false);
  if (magic != kMagic && magic != kMagicSwapped) return std::nullopt;
  const bool swapped = magic == kMagicSwapped;
  // Only the major revision 0 has this layout.
  if ((ReadWord(bytes, 4, swapped) >> 16) != 0) return std::nullopt;
  // Held in 64 bits so that the sums below cannot wrap: in 32 bits a count of 0x20000000 times 8
  // would be 0 and pass the check.
  const uint64_t count = ReadWord(bytes, 8, swapped);
  const uint64_t originals = ReadWord(bytes, 12, swapped);
  const uint64_t translations = ReadWord(bytes, 16, swapped);
  for (uint64_t table : {originals, translations}) {
    if (table % 4 != 0 || table + count * 8 > bytes.size()) return std::nullopt;
  }
  MoCatalog catalog(bytes, swapped, static_cast<uint32_t>(count),
                    static_cast<uint32_t>(originals),
                    static_cast<uint32_t>(translations));
  for (uint32_t table : {catalog.originals_, catalog.translations_}) {
    for (uint32_t i = 0; i < catalog.count_; ++i) {
      const uint64_t length = catalog.Word(table + i * 8);
      const uint64_t offset = catalog.Word(table + i * 8 + 4);
      // The test is >= because the NUL at offset + length lies outside the length and must be
      // inside the bytes too.
      if (offset + length >= bytes.size() || bytes[offset + length] != '\0') {
        return std::nullopt;
      }
    }
  }
  // The binary search needs the originals in byte order.
  for (uint32_t i = 1; i < catalog.count_; ++i) {
    // Strictly ascending, so a repeated original is refused as well.
    if (!(catalog.Original(i - 1) < catalog.Original(i))) return std::nullopt;
  }
  return catalog;
}

uint32_t MoCatalog::Word(uint32_t offset) const {
  return ReadWord(bytes_, offset, swapped_);
}

std::string_view MoCatalog::String(uint32_t table, uint32_t i) const {
  return bytes_.substr(Word(table + i * 8 + 4), Word(table + i * 8));
}

std::string_view MoCatalog::Original(uint32_t i) const {
  return String(originals_, i);
}

std::string_view MoCatalog::Translation(uint32_t i) const {
  return String(translations_, i);
}

std::optional<std::string_view> MoCatalog::Find(
    std::string_view original) const {
  uint32_t low = 0, high = count_;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    const std::string_view here = Original(middle);
    if (here == original) return Translation(middle);
    if (here < original) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return std::nullopt;
}

}  // namespace dupereap
