/*
 * Decides which host folders count as trashes and which lie in the scope where files may be put
 * back. The constructor settles the home trash once, as written and with its links resolved, along
 * with its device and inode if it exists by then; IsTrashFolder tests folders against these and
 * against the trash names used at the top of a mount. The scope is set separately through
 * SetPutBackScope, and ViewsDifferFrom compares both parts to tell whether two sets of rules can
 * give different views.
 */
#include "dos/posix/view/view_rules.h"

#include <limits.h>
#include <stdlib.h>

#include <cstdlib>

#include "dos/posix/view/folder_listing.h"

namespace dupereap {

namespace {

std::optional<std::string> AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  // A relative value counts as unset, so OfProcess goes on to its next choice.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

// `path` with every "/" run made one and no "/" at its end (but for "/").
std::string Tidy(const std::string& path) {
  std::string out;
  for (const char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// The absolute `path` with the links of its longest existing start
// resolved, the rest as it is.
std::string RealAsFarAsItExists(const std::string& path) {
  // Names move from head to tail until realpath succeeds. If /home/u links to /data/u and holds no
  // .local, "/home/u/.local/share/Trash" fails three times, then gives /data/u joined with
  // ".local/share/Trash".
  std::string head = path;
  std::string tail;
  while (true) {
    char real[PATH_MAX];
    if (realpath(head.c_str(), real) != nullptr) {
      return tail.empty() ? std::string(real) : JoinHostPath(real, tail);
    }
    const size_t slash = head.rfind('/');
    if (slash == std::string::npos || head == "/") return path;
    const std::string name = head.substr(slash + 1);
    tail = tail.empty() ? name : name + "/" + tail;
    // An empty head would never resolve, so the root is kept as the last one to try.
    head = slash == 0 ? "/" : head.substr(0, slash);
  }
}

}  // namespace

ViewRules ViewRules::OfProcess() {
  if (std::optional<std::string> data = AbsoluteVariable("XDG_DATA_HOME")) {
    return ViewRules(*data + "/Trash");
  }
  if (std::optional<std::string> home = AbsoluteVariable("HOME")) {
    return ViewRules(*home + "/.local/share/Trash");
  }
  return ViewRules();
}

ViewRules::ViewRules(std::optional<std::string> home_trash) {
  if (!home_trash || home_trash->empty() || (*home_trash)[0] != '/') return;
  home_trash_ = Tidy(*home_trash);
  home_trash_real_ = Tidy(RealAsFarAsItExists(*home_trash_));
  home_trash_leaf_ = home_trash_->substr(home_trash_->rfind('/') + 1);
  real_leaf_ = home_trash_real_->substr(home_trash_real_->rfind('/') + 1);
  struct stat st {};
  // A trash created after this has no identity here and is recognised by its path alone.
  if (stat(home_trash_->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    home_trash_id_.emplace(static_cast<uint64_t>(st.st_dev),
                           static_cast<uint64_t>(st.st_ino));
  }
}

bool IsMountTopTrashName(std::string_view name) {
  constexpr std::string_view kShared = ".Trash";
  if (name == kShared) return true;
  // Past this check the name has at least seven characters, so the substr below cannot throw.
  // ".Trash-1000" passes; ".Trash-" and ".Trash-10a" do not.
  if (name.substr(0, kShared.size() + 1) != ".Trash-") return false;
  const std::string_view id = name.substr(kShared.size() + 1);
  if (id.empty() || id.size() > 10) return false;
  for (const char c : id) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool ViewRules::IsTrashFolder(const std::string& host_folder,
                              std::string_view name, const struct stat& st,
                              const std::function<bool()>& at_mount_top) const {
  if (!S_ISDIR(st.st_mode)) return false;
  // Device and inode recognise the home trash whatever path led to it.
  if (home_trash_id_ &&
      home_trash_id_->first == static_cast<uint64_t>(st.st_dev) &&
      home_trash_id_->second == static_cast<uint64_t>(st.st_ino)) {
    return true;
  }
  // Its last name first: no path is joined for most folders.
  if (home_trash_ && (name == home_trash_leaf_ || name == real_leaf_)) {
    const std::string path = JoinHostPath(host_folder, name);
    if (path == *home_trash_ || path == *home_trash_real_) return true;
  }
  // at_mount_top is called only once the name fits, so other folders never pay for it.
  return IsMountTopTrashName(name) && at_mount_top();
}

void ViewRules::SetPutBackScope(std::optional<std::string> host_folder,
                                bool with_subfolders) {
  if (!host_folder) {
    scope_ = Scope::kNowhere;
    scope_folder_.clear();
    scope_subfolders_ = false;
    return;
  }
  scope_ = Scope::kFolder;
  scope_folder_ = std::move(*host_folder);
  scope_subfolders_ = with_subfolders;
}

bool ViewRules::InPutBackScope(const std::string& host_folder) const {
  switch (scope_) {
    case Scope::kEverywhere:
      return true;
    case Scope::kNowhere:
      return false;
    case Scope::kFolder:
      break;
  }
  if (host_folder == scope_folder_) return true;
  if (!scope_subfolders_) return false;
  // A bare prefix test on scope_folder_ would take in siblings, as "/d/top2" starts with "/d/top".
  const std::string below = JoinHostPath(scope_folder_, "");
  return host_folder.compare(0, below.size(), below) == 0;
}

bool ViewRules::ViewsDifferFrom(const ViewRules& other) const {
  // The leaf names are left out because they derive from these paths.
  if (home_trash_ != other.home_trash_ ||
      home_trash_real_ != other.home_trash_real_ ||
      home_trash_id_ != other.home_trash_id_ ||
      shows_put_backs_ != other.shows_put_backs_) {
    return true;
  }
  // Only a preview's views show what the scope lets go back.
  return shows_put_backs_ &&
         (scope_ != other.scope_ || scope_folder_ != other.scope_folder_ ||
          scope_subfolders_ != other.scope_subfolders_);
}

bool MayPutBack(const ErasureLeftoverName& leftover) {
  // A leftover whose own name is itself an erasure temp name is refused, even with may_put_back
  // set.
  return leftover.may_put_back &&
         !ParseErasureTempName(leftover.own_name).has_value();
}

}  // namespace dupereap
