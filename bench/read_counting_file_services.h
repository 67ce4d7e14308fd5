// File services that pass everything on and count the bytes read, without
// the bookkeeping of the test fixtures (which would weigh on the figures).
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/file_services.h"
#include "dos/forwarding_file_services.h"

namespace dupereap::bench {

class ReadCountingFileServices : public ForwardingFileServices {
 public:
  using ForwardingFileServices::ForwardingFileServices;
  int64_t BytesRead() const { return bytes_read_; }

  size_t BlockRead(FileHandle h, void* b, size_t n) override {
    const size_t got = inner().BlockRead(h, b, n);
    bytes_read_ += static_cast<int64_t>(got);
    return got;
  }

 private:
  int64_t bytes_read_ = 0;
};

}  // namespace dupereap::bench
