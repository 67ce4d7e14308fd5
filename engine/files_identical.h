// Content comparison of two files, block by block.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "engine/run_ports.h"
#include "dos/file_services.h"

namespace dupereap {

// Bytes read from each file per pass.
constexpr size_t kCompareBlockSize = 32768;

// What the files hold, as a comparison proves it: both are read to their
// ends together, block by block, and are the same when every block agrees,
// both ends come at once after exactly the bytes each file had at its open,
// and neither file changed from its open to its last block (size,
// modification and change time, device and inode). Anything else (another
// program writing, truncating or replacing either file meanwhile) makes the
// pair "not the same", as different bytes would.
//
// Sizes are compared before any read; then one yield before each pair of
// block reads while fewer bytes than that size were compared, so two empty
// files are compared without a yield. The first difference ends it. The
// ends are proved by the sizes: all the bytes each had at its open were
// read, and each still has that size after its last block. Errors of the file services pass
// through after the buffers are released and the opened files closed.
//
// The pair's identities as proved, or nothing when the files differ. With
// `opened`, also the identities both files had at their open, whatever the
// answer (left as it was when an open fails).
std::optional<ComparedPair> CompareFiles(FileServices& files,
                                         Yielder& yielder,
                                         const std::string& reference_path,
                                         const std::string& sweep_path,
                                         ComparedPair* opened = nullptr);

// True when CompareFiles proves the two the same.
bool FilesIdentical(FileServices& files, Yielder& yielder,
                    const std::string& reference_path,
                    const std::string& sweep_path);

}  // namespace dupereap
