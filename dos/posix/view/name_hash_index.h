// A lookup by name into a list that holds the names itself (a folder view's
// entries): sorted pairs of the name's hash and its position, 8 bytes a name,
// where a map keyed by copies of the names took some 80 and a node each. The
// folder cache keeps the views of thousands of folders, so this was much of
// what a listed file cost.
//
// A lookup hashes the name, finds the run of its hash by binary search and
// compares the names there; positions of one hash come in ascending order,
// so of equal names the first listed is found.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "text/sjis_text.h"

namespace dupereap {

enum class NameCase {
  kExact,    // bytes as they are (host names)
  kIgnored,  // bytes a..z read as A..Z (DOS names, as NameKey does)
};

template <NameCase kCase>
class NameHashIndex {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // Indexes `count` names, `name_of(i)` the one at position i.
  template <typename NameOf>
  void Build(size_t count, NameOf name_of) {
    slots_.clear();
    slots_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      slots_.emplace_back(Hash(name_of(i)), static_cast<uint32_t>(i));
    }
    std::sort(slots_.begin(), slots_.end());
  }

  // The heap bytes the index holds.
  size_t HeapBytes() const { return slots_.capacity() * sizeof(slots_[0]); }

  // The lowest position whose name equals `name`, or kNone.
  template <typename NameOf>
  size_t Find(std::string_view name, NameOf name_of) const {
    const uint32_t hash = Hash(name);
    for (auto it = std::lower_bound(slots_.begin(), slots_.end(),
                                    std::pair<uint32_t, uint32_t>(hash, 0));
         it != slots_.end() && it->first == hash; ++it) {
      if (Same(name_of(it->second), name)) return it->second;
    }
    return kNone;
  }

 private:
  static bool Same(std::string_view a, std::string_view b) {
    return kCase == NameCase::kExact ? a == b : EqualIgnoringCase(a, b);
  }
  // FNV-1a over the bytes (folded as Same compares them), its two halves
  // mixed into 32 bits: a folder rarely holds two names of one hash, and
  // then both are compared.
  static uint32_t Hash(std::string_view name) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : name) {
      if (kCase == NameCase::kIgnored && c >= 'a' && c <= 'z') c -= 'a' - 'A';
      h = (h ^ c) * 1099511628211ull;
    }
    return static_cast<uint32_t>(h ^ (h >> 32));
  }

  std::vector<std::pair<uint32_t, uint32_t>> slots_;  // (hash, position)
};

}  // namespace dupereap
