// How many more descriptors the process may open: its limit of open files
// less those it holds now.
#pragma once

#include <cstdint>
#include <optional>

namespace dupereap {

// RLIMIT_NOFILE's soft limit less the descriptors open now and `kept`;
// nothing when the limit is infinite. Counted in /proc/self/fd, or, where
// that cannot be read for another reason than descriptors short, by asking
// each number below the limit (the first 65,536; those above are counted
// free). None to spare when not even the count's own descriptor opens.
std::optional<int64_t> SpareDescriptors(int64_t kept);

}  // namespace dupereap
