#include "engine/content_digest.h"

#include <xxhash.h>

#include <algorithm>
#include <memory>
#include <new>

#include "engine/files_identical.h"
#include "engine/open_file.h"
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
  HashState hash;
  if (hash.state == nullptr || XXH3_128bits_reset(hash.state) != XXH_OK) {
    return std::nullopt;
  }
  // Closed quietly on the ways out of an error, whether the error is taken
  // for "no digest" here or goes on (a yield's own exception).
  OpenFile file(files);
  try {
    auto buffer =
        std::make_unique_for_overwrite<unsigned char[]>(kCompareBlockSize);
    file.OpenRead(path);
    const FileIdentity opened = files.IdentifyOpen(file.handle());
    // Read only once the stamps have settled, as a comparison reads: a
    // digest of bytes a later write could change unseen might rule out a
    // pair that is the same. Waiting rather than giving no digest: time
    // runs on for all files, so a freshly copied tree costs one wait, while
    // files without a digest would each be compared with every file of
    // their size.
    const OpenedFile read[] = {{file.handle(), opened}};
    if (StampsSettle(files, yielder, read) != Settling::kSettled) {
      file.Close();
      return std::nullopt;
    }
    const int64_t size = opened.size;
    int64_t done = 0;
    while (done < size) {
      yielder.Yield();
      const size_t n =
          files.BlockRead(file.handle(), buffer.get(), kCompareBlockSize);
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
    const bool unchanged = files.IdentifyOpen(file.handle()) == opened;
    file.Close();
    if (!complete || !unchanged) return std::nullopt;
    const XXH128_hash_t h = XXH3_128bits_digest(hash.state);
    return FileDigest{ContentDigest{h.low64, h.high64}, size};
  } catch (const Error&) {
  } catch (const std::bad_alloc&) {
  }
  return std::nullopt;
}

}  // namespace dupereap
