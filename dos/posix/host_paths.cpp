/*
 * Both public lookups split the host path into names, find the drive whose resolved root begins
 * it, and hand the remaining names to one walk that goes down folder by folder through the cached
 * views. Results have two layers: an error means a folder could not be read, an empty optional
 * inside a success means there is no DOS form.
 */
#include "dos/posix/host_paths.h"

#include <limits.h>
#include <stdlib.h>

#include "dos/dos_error.h"
#include "dos/dos_path.h"
#include "dos/host_path_rules.h"
#include "dos/posix/folder_view.h"

namespace dupereap {

namespace {

// Host path components, lexically (dos/host_path_rules.h).
std::optional<std::vector<std::string>> HostComponents(const std::string& p) {
  return HostPathNames<char>(p, '/');
}

// The components of a drive's host folder as the host resolves it.
std::optional<std::vector<std::string>> CanonicalRoot(const std::string& root) {
  // Only the root is resolved, not the path looked up: with a root /mnt/c linking to /data/c,
  // /data/c/x matches this drive and /mnt/c/x does not.
  char resolved[PATH_MAX];
  if (realpath(root.c_str(), resolved) == nullptr) return std::nullopt;
  return HostComponents(resolved);
}

// Host names are compared as they stand: the host tells case apart.
bool SameName(const std::string& a, const std::string& b) { return a == b; }

}  // namespace

DosResult<DosNames> HostPaths::NamesOfHost(char letter,
                                           const std::string& host,
                                           bool folder_only) {
  std::optional<std::vector<std::string>> parts = HostComponents(host);
  if (!parts) return DosNames();
  // With a single letter offered, a drive that holds the path more closely is not considered.
  std::optional<std::pair<char, size_t>> drive =
      ClosestDrive({letter}, *parts, CanonicalRootOf(), SameName);
  if (!drive) return DosNames();
  // `second` counts the names the root takes up: root /home/u and host /home/u/a/b leave a and b.
  return NamesBelowRoot(
      letter,
      std::vector<std::string>(parts->begin() + drive->second, parts->end()),
      folder_only);
}

DosResult<std::optional<std::string>> HostPaths::DosPathOfHost(
    const std::string& host_path) {
  const std::optional<std::string> none;
  if (host_path.empty() || host_path[0] != '/') return none;
  std::optional<std::vector<std::string>> parts = HostComponents(host_path);
  if (!parts) return none;
  std::optional<std::pair<char, size_t>> drive =
      ClosestDrive(drives_.Letters(), *parts, CanonicalRootOf(), SameName);
  if (!drive) return none;
  const auto [best, best_len] = *drive;
  DosResult<DosNames> names = NamesBelowRoot(
      best, std::vector<std::string>(parts->begin() + best_len, parts->end()),
      false);
  if (!names.ok()) return names.error();
  if (!*names) return none;
  return std::optional<std::string>(DosPathText(best, **names));
}

std::function<std::optional<std::vector<std::string>>(char)>
HostPaths::CanonicalRootOf() const {
  // Captures `this`, so the function must not outlive the object.
  return [this](char letter) { return CanonicalRoot(drives_.Root(letter)); };
}

DosResult<DosNames> HostPaths::NamesBelowRoot(
    char letter, const std::vector<std::string>& host_names,
    bool folder_only) {
  cache_.CatchUp();
  std::string host = drives_.Root(letter);
  std::vector<std::string> names;
  EntryStat listed_as;
  // With no names left the path is the root itself: the loop is skipped and the result is an empty
  // list, not nothing.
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
    // This must refuse a null `e`, which is dereferenced below.
    if (!EntryOnTheWay(e != nullptr, e != nullptr && e->IsFolder(), last,
                       folder_only)) {
      return DosNames();
    }
    names.push_back(e->dos_name);
    host = JoinHostPath(host, e->host_name);
    // Copied because the next pass needs it after this pass's `view` is gone.
    listed_as = e->st;
  }
  return DosNames(std::move(names));
}

}  // namespace dupereap
