// Digests of file contents, used only to rule out candidate pairs: two files
// whose digests differ cannot hold the same bytes, while equal digests prove
// nothing (FilesIdentical still decides).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/run_ports.h"
#include "dos/file_services.h"

namespace dupereap {

// XXH3, 128 bits.
struct ContentDigest {
  uint64_t low = 0;
  uint64_t high = 0;
  bool operator==(const ContentDigest&) const = default;
};

struct ContentDigestHash {
  size_t operator()(const ContentDigest& d) const {
    return static_cast<size_t>(d.low ^ (d.high * 0x9E3779B97F4A7C15ULL));
  }
};

enum class DigestSpan {
  kFirstBlock,  // the first kCompareBlockSize bytes (all of a smaller file)
  kWholeFile,
};

struct FileDigest {
  ContentDigest digest;
  int64_t size = 0;  // the file's size as it was read
};

// The digest of `span` of the file at `path`, read through the file services
// in kCompareBlockSize blocks with one yield before each block read, as a
// comparison reads. Nothing when the file cannot be opened or read, or when
// it changed from its open to its last block read (the open itself refuses
// a file that is not the one listed): the caller then falls back to the
// comparison, which meets the same file and reports its error as it always
// did. Raises only what a yield raises.
std::optional<FileDigest> DigestFile(FileServices& files, Yielder& yielder,
                                     const std::string& path, DigestSpan span);

}  // namespace dupereap
