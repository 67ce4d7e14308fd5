// Trees of test files for the benchmarks: reproducible from a seed.
#pragma once

#include <cstdint>
#include <string>

namespace dupereap::bench {

struct TreeShape {
  int files = 10000;
  int files_per_folder = 100;  // folders nest ten to a level
  // Sizes log-uniform in [min_size, max_size]: many small files, few large
  // ones, and same-size groups that grow with the file count.
  int64_t min_size = 512;
  int64_t max_size = 32768;
  uint32_t seed = 1;
};

struct TreeStats {
  int files = 0;
  int64_t bytes = 0;
};

// Writes `shape.files` files of random bytes below the host folder `root`
// (made if missing). File k always has the same name, size and bytes for a
// given seed.
TreeStats MakeTree(const std::string& root, const TreeShape& shape);

// Copies the tree at `from` to `to`, then changes the last byte of one file
// in twenty and removes another one in twenty: a tenth of the files no longer
// have a duplicate.
TreeStats CopyWithChanges(const std::string& from, const std::string& to,
                          uint32_t seed);

// Writes `count` files of exactly `size` random bytes into `folder`, all
// different from each other (and from another call's with another seed).
TreeStats MakeSameSizeGroup(const std::string& folder, int count, int64_t size,
                            uint32_t seed);

// Writes one file of `size` random bytes, `ref_folder`/ONE.BIN, and `count`
// byte-for-byte copies of it below `sweep_folder`, `files_per_folder` to a
// folder as MakeTree places them (0: all in `sweep_folder` itself): one
// group of equal files that grows with the count.
TreeStats MakeCopiesOfOne(const std::string& ref_folder,
                          const std::string& sweep_folder, int count,
                          int64_t size, int files_per_folder);

}  // namespace dupereap::bench
