#include "engine/content_digest.h"

#include <xxhash.h>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "engine/files_identical.h"
#include "dos/dos_error.h"

namespace dupereap {

namespace {

// Frees the hash state on every way out.
struct HashState {
  XXH3_state_t* state = XXH3_createState();
  ~HashState() { XXH3_freeState(state); }
};

}  // namespace

std::optional<FileDigest> DigestFile(FileServices& files, Yielder& yielder,
                                     const std::string& path, DigestSpan span) {
  const std::optional<FileIdentity> before = files.Identify(path);
  if (!before) return std::nullopt;
  HashState hash;
  if (hash.state == nullptr || XXH3_128bits_reset(hash.state) != XXH_OK) {
    return std::nullopt;
  }
  std::optional<FileHandle> handle;
  try {
    auto buffer =
        std::make_unique_for_overwrite<unsigned char[]>(kCompareBlockSize);
    files.SetFileMode(0);
    handle = files.OpenRead(path);
    const FileIdentity opened = files.IdentifyOpen(*handle);
    const int64_t size = opened.size;
    if (!(opened == *before)) {
      files.Close(*std::exchange(handle, std::nullopt));
      return std::nullopt;
    }
    int64_t done = 0;
    while (done < size) {
      yielder.Yield();
      const size_t n =
          files.BlockRead(*handle, buffer.get(), kCompareBlockSize);
      if (n == 0) break;
      XXH3_128bits_update(hash.state, buffer.get(), n);
      done += static_cast<int64_t>(n);
      if (span == DigestSpan::kFirstBlock) break;
    }
    const bool complete =
        span == DigestSpan::kFirstBlock
            ? done == std::min<int64_t>(size, kCompareBlockSize)
            : done == size;
    // A file that changed while it was read has no digest: what was read
    // may be half old, half new.
    const bool unchanged = files.IdentifyOpen(*handle) == opened;
    files.Close(*std::exchange(handle, std::nullopt));
    if (!complete || !unchanged) return std::nullopt;
    const XXH128_hash_t h = XXH3_128bits_digest(hash.state);
    return FileDigest{ContentDigest{h.low64, h.high64}, size};
  } catch (const Error&) {
  } catch (const std::bad_alloc&) {
  } catch (...) {
    // Anything else (a yield's own exception) goes on, the file closed.
    if (handle) {
      try {
        files.Close(*handle);
      } catch (...) {
      }
    }
    throw;
  }
  if (handle) {
    try {
      files.Close(*handle);
    } catch (...) {
    }
  }
  return std::nullopt;
}

}  // namespace dupereap
