// Content comparison of two files, block by block.
#pragma once

#include <cstddef>
#include <string>

#include "engine/run_ports.h"
#include "platform/file_services.h"

namespace dupereap {

// Bytes read from each file per pass.
constexpr size_t kCompareBlockSize = 32768;

// True when both files have the same size and the same bytes. Sizes are
// compared before any read; then one yield before each pair of block reads,
// after the end test, so two empty files are compared without a yield. The
// first difference ends it. Errors of the file services pass through after
// the buffers are released and the opened files closed.
bool FilesIdentical(FileServices& files, Yielder& yielder,
                    const std::string& reference_path,
                    const std::string& sweep_path);

}  // namespace dupereap
