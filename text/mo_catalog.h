// A reader of compiled gettext catalogs (.mo files, as msgfmt writes
// them): a header, a table of the originals' (length, offset) pairs sorted
// by their bytes, the same table of their translations, and the strings.
// The catalog is looked up in place, by binary search; nothing is copied.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dupereap {

class MoCatalog {
 public:
  // The catalog held in `bytes` (which must outlive it), or nothing when
  // they are no catalog: a wrong magic number, a table or string outside
  // them, a string not ended by its NUL.
  static std::optional<MoCatalog> Parse(std::string_view bytes);

  // The translation of `original`, or nothing when the catalog has none.
  std::optional<std::string_view> Find(std::string_view original) const;

  // Number of entries, the header's (original "") included.
  uint32_t Size() const { return count_; }
  // The i-th original and translation in the catalog's order (sorted).
  std::string_view Original(uint32_t i) const;
  std::string_view Translation(uint32_t i) const;

 private:
  MoCatalog(std::string_view bytes, bool swapped, uint32_t count,
            uint32_t originals, uint32_t translations)
      : bytes_(bytes), swapped_(swapped), count_(count),
        originals_(originals), translations_(translations) {}
  uint32_t Word(uint32_t offset) const;
  std::string_view String(uint32_t table, uint32_t i) const;

  std::string_view bytes_;
  bool swapped_;  // written on a machine of the other byte order
  uint32_t count_;
  uint32_t originals_;
  uint32_t translations_;
};

}  // namespace dupereap
