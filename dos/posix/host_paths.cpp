#include "dos/posix/host_paths.h"

#include <limits.h>
#include <stdlib.h>

#include <algorithm>

#include "dos/dos_error.h"
#include "dos/dos_path.h"
#include "dos/posix/folder_view.h"

namespace dupereap {

namespace {

// Host path components, lexically: empty and "." parts dropped; nothing when
// a ".." would need the links on the way to be read.
std::optional<std::vector<std::string>> HostComponents(const std::string& p) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= p.size()) {
    size_t end = p.find('/', i);
    if (end == std::string::npos) end = p.size();
    std::string part = p.substr(i, end - i);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.push_back(part);
    i = end + 1;
  }
  return parts;
}

// The components of a drive's host folder as the host resolves it.
std::optional<std::vector<std::string>> CanonicalRoot(const std::string& root) {
  char resolved[PATH_MAX];
  if (realpath(root.c_str(), resolved) == nullptr) return std::nullopt;
  return HostComponents(resolved);
}

// Whether `root`'s components begin `parts`.
bool Holds(const std::vector<std::string>& root,
           const std::vector<std::string>& parts) {
  return root.size() <= parts.size() &&
         std::equal(root.begin(), root.end(), parts.begin());
}

}  // namespace

DosResult<DosNames> HostPaths::NamesOfHost(char letter,
                                           const std::string& host,
                                           bool folder_only) {
  std::optional<std::vector<std::string>> parts = HostComponents(host);
  std::optional<std::vector<std::string>> root =
      CanonicalRoot(drives_.Root(letter));
  if (!parts || !root || !Holds(*root, *parts)) return DosNames();
  return NamesBelowRoot(
      letter,
      std::vector<std::string>(parts->begin() + root->size(), parts->end()),
      folder_only);
}

DosResult<std::optional<std::string>> HostPaths::DosPathOfHost(
    const std::string& host_path) {
  const std::optional<std::string> none;
  if (host_path.empty() || host_path[0] != '/') return none;
  std::optional<std::vector<std::string>> parts = HostComponents(host_path);
  if (!parts) return none;
  char best = 0;
  size_t best_len = 0;
  for (char letter : drives_.Letters()) {
    std::optional<std::vector<std::string>> root =
        CanonicalRoot(drives_.Root(letter));
    if (!root || !Holds(*root, *parts)) continue;
    if (best == 0 || root->size() > best_len) {
      best = letter;
      best_len = root->size();
    }
  }
  if (best == 0) return none;
  DosResult<DosNames> names = NamesBelowRoot(
      best, std::vector<std::string>(parts->begin() + best_len, parts->end()),
      false);
  if (!names.ok()) return names.error();
  if (!*names) return none;
  return std::optional<std::string>(DosPathText(best, **names));
}

DosResult<DosNames> HostPaths::NamesBelowRoot(
    char letter, const std::vector<std::string>& host_names,
    bool folder_only) {
  cache_.CatchUp();
  std::string host = drives_.Root(letter);
  std::vector<std::string> names;
  EntryStat listed_as;
  for (size_t i = 0; i < host_names.size(); ++i) {
    DosResult<FolderView> view =
        ViewOfFolder(cache_, host, i == 0, i == 0 ? nullptr : &listed_as);
    if (!view.ok()) {
      // A folder that went or is not ready has no DOS form; one that could
      // not be read (too many open files, access refused) says so.
      const std::error_code& error = view.error();
      if (error == DosError(dos::kPathNotFound) ||
          error == DosError(dos::kFileNotFound) ||
          error == DosError(dos::kNotReady)) {
        return DosNames();
      }
      return error;
    }
    const ListedEntry* e = (*view)->FindHost(host_names[i]);
    const bool last = i + 1 == host_names.size();
    if (e == nullptr || ((!last || folder_only) && !e->IsFolder())) {
      return DosNames();
    }
    names.push_back(e->dos_name);
    host = JoinHostPath(host, e->host_name);
    listed_as = e->st;
  }
  return DosNames(std::move(names));
}

}  // namespace dupereap
