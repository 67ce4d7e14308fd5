// What the views of folders leave out and show beyond what each entry's own
// name and kind say (dos/posix/view/folder_listing.h), the same for every
// folder of one cache: the trash folders, and where and how the leftovers
// of interrupted erasures (dos/posix/host/erasure_temp_name.h) go back
// under their own names.
//
// Trash folders are no one's copy: a file moved there by --trash (this
// program's or the desktop's) must never be kept as the copy that lets its
// twin outside be erased, nor be moved or erased again. So a view leaves
// out, as trash, the folder entries that are
//
//   - the home trash, $XDG_DATA_HOME/Trash, else $HOME/.local/share/Trash,
//     as the environment named it when the rules were made: the folder at
//     that path (its links resolved as far as it exists) or the folder it
//     was then (device and inode), made since or not;
//   - ".Trash" (the shared trash, holding one folder per user) and
//     ".Trash-" followed by a user id, in the top folder of a mount (a
//     folder on another device than its parent, or the root): where the
//     trash of files outside the home trash's file system lies.
//
// These are the trash folders a trashing run itself can use
// (dos/posix/freedesktop_trash.h), so the run's own is always among them.
//
// Leftovers go back only in the put-back scope (the sweep folder's, as the
// run sets it; everywhere until it is set), never under a name that is
// itself a leftover's. A preview shows the put-backs instead of making
// them: a leftover that would go back is then an entry of its folder's view
// under its own name, with its temporary host name.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "dos/posix/host/erasure_temp_name.h"

namespace dupereap {

class ViewRules {
 public:
  // The home trash as this process's environment names it now.
  static ViewRules OfProcess();
  // The home trash at `home_trash` (an absolute host path), or none.
  explicit ViewRules(std::optional<std::string> home_trash = std::nullopt);

  // Whether the folder entry `name` of `host_folder`, whose lstat is `st`,
  // is a trash folder. `at_mount_top` tells whether `host_folder` is the
  // top of a mount; it is asked only for a name of a trash at a mount's top.
  bool IsTrashFolder(const std::string& host_folder, std::string_view name,
                     const struct stat& st,
                     const std::function<bool()>& at_mount_top) const;

  // Leftovers are put back in `host_folder` (and below it, with
  // `with_subfolders`) only; nothing: nowhere.
  void SetPutBackScope(std::optional<std::string> host_folder,
                       bool with_subfolders);
  // Whether a leftover in the folder `host_folder` may go back.
  bool InPutBackScope(const std::string& host_folder) const;

  // Whether the views show the leftovers that would go back under their
  // own names (a preview), rather than leave them out to be put back.
  bool ShowsPutBacks() const { return shows_put_backs_; }
  void SetShowsPutBacks(bool shows) { shows_put_backs_ = shows; }

  // Whether the views these rules make may differ from those of `other`'s.
  bool ViewsDifferFrom(const ViewRules& other) const;

 private:
  enum class Scope { kEverywhere, kNowhere, kFolder };

  std::optional<std::string> home_trash_;       // as named
  std::optional<std::string> home_trash_real_;  // its links resolved
  std::string home_trash_leaf_, real_leaf_;  // their last names
  std::optional<std::pair<uint64_t, uint64_t>> home_trash_id_;
  Scope scope_ = Scope::kEverywhere;
  std::string scope_folder_;
  bool scope_subfolders_ = false;
  bool shows_put_backs_ = false;
};

// Whether the leftover `leftover` may go back under its own name at all:
// not one of an earlier version's form, and not one whose own name is
// itself a leftover's (which would only be left out again, and told once
// put back and once not).
bool MayPutBack(const ErasureLeftoverName& leftover);

// Whether `name` is that of a trash at the top of a mount: ".Trash", or
// ".Trash-" and a decimal user id.
bool IsMountTopTrashName(std::string_view name);

}  // namespace dupereap
