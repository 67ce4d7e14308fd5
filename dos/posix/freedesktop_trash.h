// The wastebasket of --trash: the trash of the desktops (the freedesktop.org
// "Desktop Trash Can" rules), kept by this program itself over POSIX calls.
//
// Which trash: the home trash ($XDG_DATA_HOME/Trash, by default
// $HOME/.local/share/Trash) for a file on the home trash's file system;
// for any other, the trash at the top of the file's mount ($topdir/.Trash/
// $uid in a shared sticky .Trash folder, else $topdir/.Trash-$uid). No
// other place ever: never the current folder, never a copy across file
// systems. A file is recorded first (info/NAME.trashinfo, made
// exclusively), then renamed into files/NAME without replacing anything.
//
// GIO's g_file_trash was weighed and left: it would bring GLib into the
// tool, and it does not tell the path it moved the file to, which the
// checked erasure needs to prove that the file it compared is the one in
// the trash.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/file_services.h"

namespace dupereap {

// What the trash is chosen from: the process's environment, or a test's.
struct TrashEnvironment {
  std::optional<std::string> home;            // $HOME
  std::optional<std::string> xdg_data_home;   // $XDG_DATA_HOME
  uid_t uid = 0;

  static TrashEnvironment OfProcess();
};

// `text` with every byte but the unreserved ones of URIs (letters, digits,
// "-_.!~*'()") and '/' written as %XX, as .trashinfo's Path asks.
std::string PercentEncodePath(const std::string& text);

// Whether the trash folder `trash_folder` (made or not yet), taking a file,
// would change what lies in the host folder `folder`: the trash is that
// folder or inside it, or `folder` is the trash's own files/ or info/
// folder. Both told by their real paths, a missing part of the trash's
// path taken below its nearest folder that exists.
bool TrashChangesFolder(const std::string& trash_folder,
                        const std::string& folder);
// Whether the trash, taking a file, would change the reference folder
// `reference` where the run may not: TrashChangesFolder, unless the trash
// lies in the sweep folder `sweep` (a reference folder that is the sweep
// folder, or inside it, is the run's to change there too).
bool TrashChangesReference(const std::string& trash_folder,
                           const std::string& reference,
                           const std::string& sweep);

class FreedesktopTrash : public Wastebasket {
 public:
  explicit FreedesktopTrash(TrashEnvironment environment);
  ~FreedesktopTrash() override;
  FreedesktopTrash(const FreedesktopTrash&) = delete;
  FreedesktopTrash& operator=(const FreedesktopTrash&) = delete;

  // The trash folder (holding files/ and info/) that would take files of
  // the folder `host_folder`, made or not yet; nothing, with `why` set,
  // when none can be had. Makes and changes nothing.
  std::optional<std::string> TrashFor(const std::string& host_folder,
                                      std::string& why) const;

  // Take opens the folder of `host_path` and takes the file through it.
  // From now on (until the next call) no trash that would change the host
  // reference folder `reference` (TrashChangesReference, with the sweep
  // folder `sweep`) takes a file: the file then stays.
  void KeepUnchanged(const std::string& reference, const std::string& sweep) {
    kept_unchanged_ = {reference};
    kept_sweep_ = sweep;
  }

  bool Take(const std::string& host_path, std::string& path_in_trash) override;
  // Never looks up a path: the file, its folder's real path for the record,
  // the move into files/ are all of `folder_fd`.
  bool TakeAt(int folder_fd, const std::string& name,
              const std::string& host_path,
              std::string& path_in_trash) override;

 private:
  struct OpenTrash;
  // The trash of files on device `device` in the folder `folder` (a real
  // path), opened (and made, where the rules allow) for use; null when
  // none can be had.
  OpenTrash* Open(const std::string& folder, dev_t device);
  std::optional<std::string> HomeTrash() const;

  TrashEnvironment environment_;
  std::vector<std::string> kept_unchanged_;
  std::string kept_sweep_;
  // Opened trashes by their folder, and which one each folder of the run
  // uses.
  std::map<std::string, std::unique_ptr<OpenTrash>> trashes_;
  std::map<std::string, OpenTrash*> trash_of_folder_;
};

}  // namespace dupereap
