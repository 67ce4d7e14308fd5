// The rules, the same on every host, by which a host path gets its DOS
// form: the path taken apart lexically, the drive whose host folder holds
// it most closely, and below that folder one entry of a view for each host
// name. Each host layer supplies its own names (UTF-8 or wide), its own
// separator and its own way of comparing them (exact, or ignoring case);
// see dos/posix/host_paths.h and dos/win32/host_paths.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dupereap {

// The names of the host path `path` from `from` on, split at `separator`,
// empty and "." names dropped; nothing when a ".." would need the links (or
// reparse points) on the way to be read.
template <typename Char>
std::optional<std::vector<std::basic_string<Char>>> HostPathNames(
    std::basic_string_view<Char> path, Char separator, size_t from = 0) {
  static constexpr Char kDot[] = {Char('.'), Char('.'), Char(0)};
  const std::basic_string_view<Char> dot(kDot, 1);
  const std::basic_string_view<Char> dots(kDot, 2);
  std::vector<std::basic_string<Char>> names;
  size_t i = from;
  while (i <= path.size()) {
    size_t end = path.find(separator, i);
    if (end == std::basic_string_view<Char>::npos) end = path.size();
    const std::basic_string_view<Char> name = path.substr(i, end - i);
    if (name == dots) return std::nullopt;
    if (!name.empty() && name != dot) names.emplace_back(name);
    i = end + 1;
  }
  return names;
}

// The drive whose host folder holds the path of `names` most closely, and
// how many of the names that folder takes; nothing for a path on no drive.
// `root_names(letter)` gives a drive's folder as names (nothing for one
// that cannot be had); `same(a, b)` compares two names as the host does.
template <typename Name, typename RootNames, typename Same>
std::optional<std::pair<char, size_t>> ClosestDrive(
    const std::vector<char>& letters, const std::vector<Name>& names,
    RootNames&& root_names, Same&& same) {
  std::optional<std::pair<char, size_t>> best;
  for (char letter : letters) {
    std::optional<std::vector<Name>> root = root_names(letter);
    if (!root || root->size() > names.size()) continue;
    bool holds = true;
    for (size_t i = 0; holds && i < root->size(); ++i) {
      holds = same((*root)[i], names[i]);
    }
    if (holds && (!best || root->size() > best->second)) {
      best = std::make_pair(letter, root->size());
    }
  }
  return best;
}

// Whether the entry found for a host name on the way (none when `found` is
// false) gives the path a DOS form so far: any entry for the last name, a
// folder for every other, and a folder for the last too when only folders
// have one (`folder_only`).
inline bool EntryOnTheWay(bool found, bool is_folder, bool last,
                          bool folder_only) {
  return found && (is_folder || (last && !folder_only));
}

}  // namespace dupereap
