/*
 * Builds file trees whose names, sizes and bytes follow from seeded generators. WriteRandom fills
 * the files and FolderOf spreads them over nested folders. Each maker draws from a single
 * generator in a fixed file order, so adding, dropping or reordering a draw changes everything
 * generated after it. The returned totals let a caller report how much data a tree holds.
 */
#include "bench/bench_tree.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

namespace dupereap::bench {

namespace fs = std::filesystem;

namespace {

void WriteRandom(const fs::path& path, int64_t size, std::mt19937_64& rng) {
  std::vector<char> bytes(static_cast<size_t>(size));
  // One draw supplies eight bytes, lowest first: a 10-byte file takes two draws and uses two bytes
  // of the second. Shifting keeps the bytes independent of the machine's byte order.
  for (size_t i = 0; i < bytes.size(); i += 8) {
    const uint64_t r = rng();
    for (size_t k = 0; k < 8 && i + k < bytes.size(); ++k) {
      bytes[i + k] = static_cast<char>(r >> (8 * k));
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Folder of file k: D0/D3/... ten to a level, so no folder gets large.
fs::path FolderOf(int k, int files_per_folder) {
  // With 100 files to a folder, file 1234 falls in folder 12; its digits are collected as 2, 1 and
  // read backwards into D1/D2.
  int folder = k / files_per_folder;
  fs::path path;
  std::vector<int> digits;
  // The body runs at least once, so folder 0 still gets its digit and becomes D0.
  do {
    digits.push_back(folder % 10);
    folder /= 10;
  } while (folder > 0);
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    path /= "D" + std::to_string(*it);
  }
  return path;
}

}  // namespace

TreeStats MakeTree(const std::string& root, const TreeShape& shape) {
  std::mt19937_64 rng(shape.seed);
  // Both sizes must be above zero for the logarithm. Each doubling is equally likely: from 512 to
  // 32768 there are six, so about a sixth of the files are smaller than 1024 bytes.
  const double lo = std::log(static_cast<double>(shape.min_size));
  const double hi = std::log(static_cast<double>(shape.max_size));
  std::uniform_real_distribution<double> log_size(lo, hi);
  TreeStats stats;
  for (int k = 0; k < shape.files; ++k) {
    const fs::path folder =
        fs::path(root) / FolderOf(k, shape.files_per_folder);
    fs::create_directories(folder);
    const auto size = static_cast<int64_t>(std::exp(log_size(rng)));
    WriteRandom(folder / ("F" + std::to_string(k) + ".BIN"), size, rng);
    ++stats.files;
    stats.bytes += size;
  }
  return stats;
}

TreeStats CopyWithChanges(const std::string& from, const std::string& to,
                          uint32_t seed) {
  // Files left from an earlier copy would otherwise survive and distort the tree.
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
  std::mt19937 rng(seed);
  TreeStats stats;
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(to)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  // Directory iteration has no set order; sorting ties each roll to the same file on every run
  // with the same seed.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    // Of 20 outcomes, 0 removes the file, 1 alters it and 18 leave it alone, so the shares hold on
    // average, not exactly. Removed files are not counted, and an empty file has no byte to alter.
    const unsigned roll = rng() % 20;
    if (roll == 0) {
      fs::remove(file);
      continue;
    }
    const auto size = static_cast<int64_t>(fs::file_size(file));
    if (roll == 1 && size > 0) {
      std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
      f.seekg(size - 1);
      const char last = static_cast<char>(f.get());
      // Reading moved the position that a file stream shares between get and put, and a seek is
      // required before switching to writing. XOR with a nonzero value always changes the byte,
      // while the size stays the same.
      f.seekp(size - 1);
      f.put(static_cast<char>(last ^ 0x5A));
    }
    ++stats.files;
    stats.bytes += size;
  }
  return stats;
}

TreeStats MakeSameSizeGroup(const std::string& folder, int count, int64_t size,
                            uint32_t seed) {
  fs::create_directories(folder);
  std::mt19937_64 rng(seed);
  TreeStats stats;
  for (int k = 0; k < count; ++k) {
    WriteRandom(fs::path(folder) / ("G" + std::to_string(k) + ".BIN"), size,
                rng);
    ++stats.files;
    stats.bytes += size;
  }
  return stats;
}

TreeStats MakeCopiesOfOne(const std::string& ref_folder,
                          const std::string& sweep_folder, int count,
                          int64_t size, int files_per_folder) {
  fs::create_directories(ref_folder);
  // The seed is fixed, so equal sizes give the same ONE.BIN on each call.
  std::mt19937_64 rng(13);
  const fs::path one = fs::path(ref_folder) / "ONE.BIN";
  WriteRandom(one, size, rng);
  // Counts the copies only, without ONE.BIN.
  TreeStats stats;
  for (int k = 0; k < count; ++k) {
    fs::path folder = sweep_folder;
    // Zero must skip FolderOf, which divides by this number.
    if (files_per_folder > 0) folder /= FolderOf(k, files_per_folder);
    fs::create_directories(folder);
    fs::copy_file(one, folder / ("F" + std::to_string(k) + ".BIN"),
                  fs::copy_options::overwrite_existing);
    ++stats.files;
    stats.bytes += size;
  }
  return stats;
}

}  // namespace dupereap::bench
