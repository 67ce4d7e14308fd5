/*
 * Writes counts as text, grouping an integer's digits by hand and scaling byte sizes in floating
 * point for display only.
 */
#include "app/cli/count_text.h"

#include <cstdio>
#include <iterator>

namespace dupereap::cli {

std::string Grouped(int64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left are a multiple of three: 1234567 gets one
    // at i = 1 (6 left) and i = 4 (3 left). The test on i keeps 123 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Counted(int64_t n, const char* one, const char* many) {
  return Grouped(n) + " " + (n == 1 ? one : many);
}

std::string BytesText(int64_t bytes, const std::string& what) {
  if (bytes < 1000) return Counted(bytes, "byte", "bytes") + " " + what;
  static const char* const kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  // 1412345678 starts as 1412345.678 kB and two more divisions make it 1.4 GB.
  double value = static_cast<double>(bytes) / 1000;
  size_t unit = 0;
  // 999.95 would show as 1000.0 of the smaller unit.
  while (value >= 999.95 && unit + 1 < std::size(kUnits)) {
    value /= 1000;
    ++unit;
  }
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.1f %s", value, kUnits[unit]);
  return std::string(shown) + " " + what + " (" + Grouped(bytes) + " bytes)";
}

}  // namespace dupereap::cli
