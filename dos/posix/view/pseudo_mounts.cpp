/*
 * Finds where the kernel's own file systems are mounted by going through mountinfo text line by
 * line. Each line is split at spaces, its type looked up in a fixed table, and the mount point of
 * a match put in a set, so a point mounted over twice appears once. Parsing is kept apart from
 * reading /proc, so it works on text from elsewhere too.
 */
#include "dos/posix/view/pseudo_mounts.h"

#include <array>
#include <fstream>
#include <sstream>
#include <vector>

namespace dupereap {

namespace {

constexpr std::array<std::string_view, 19> kPseudoFsTypes = {
    "proc",     "sysfs",   "devtmpfs",    "devpts",     "cgroup",
    "cgroup2",  "tracefs", "debugfs",     "securityfs", "bpf",
    "mqueue",   "pstore",  "hugetlbfs",   "configfs",   "fusectl",
    "efivarfs", "autofs",  "binfmt_misc", "rpc_pipefs"};

// "\040" and its kind back to their bytes.
std::string DecodeOctalEscapes(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // An escape needs three octal digits after the backslash; anything else is copied as it
    // stands. For "\040" the digits give 0 | 4 << 3 | 0 = 32, a space.
    if (field[i] == '\\' && i + 3 < field.size()) {
      auto octal = [](char c) { return c >= '0' && c <= '7'; };
      if (octal(field[i + 1]) && octal(field[i + 2]) && octal(field[i + 3])) {
        out += static_cast<char>(((field[i + 1] - '0') << 6) |
                                 ((field[i + 2] - '0') << 3) |
                                 (field[i + 3] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// The views point into the text behind `line`, which must outlive them.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

}  // namespace

bool IsPseudoFsType(std::string_view fs_type) {
  for (std::string_view t : kPseudoFsTypes) {
    if (t == fs_type) return true;
  }
  return false;
}

std::set<std::string> PseudoMountPointsIn(std::string_view mountinfo) {
  // Each line: id parent major:minor root mount-point options [optional...]
  // "-" fs-type source super-options.
  std::set<std::string> points;
  size_t pos = 0;
  while (pos < mountinfo.size()) {
    size_t end = mountinfo.find('\n', pos);
    if (end == std::string_view::npos) end = mountinfo.size();
    std::vector<std::string_view> fields =
        Fields(mountinfo.substr(pos, end - pos));
    pos = end + 1;
    if (fields.size() < 7) continue;
    // The optional fields vary in number, so the type is found by the "-" before it: at index 6
    // with none, at 7 with one such as "shared:7".
    for (size_t i = 6; i + 1 < fields.size(); ++i) {
      if (fields[i] == "-") {
        if (IsPseudoFsType(fields[i + 1])) {
          // Decoded only after the split, or a space in the name would cut the field in two.
          points.insert(DecodeOctalEscapes(fields[4]));
        }
        break;
      }
    }
  }
  return points;
}

std::set<std::string> PseudoMountPointsOfThisProcess() {
  std::ifstream in("/proc/self/mountinfo");
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return PseudoMountPointsIn(text.str());
}

}  // namespace dupereap
