// Counts as the tool's English lines tell them ("1,412,345,678", "1 file",
// "1.4 GB freed (1,412,345,678 bytes)"): the summary and the progress line
// say their numbers the same way.
#pragma once

#include <cstdint>
#include <string>

namespace dupereap::cli {

// A count (never below 0) with its thousands grouped: "1,412,345,678".
std::string Grouped(int64_t n);

// "1 file", "2 files".
std::string Counted(int64_t n, const char* one, const char* many);

// "312 bytes freed", or "1.4 GB freed (1,412,345,678 bytes)": powers of
// 1000, as file managers and disk makers count.
std::string BytesText(int64_t bytes, const std::string& what);

}  // namespace dupereap::cli
