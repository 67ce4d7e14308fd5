// A folder list as the program uses it: one current folder, moved by the
// user, by the drive box, by typed paths, by the end-of-run refresh and by
// pruning. Every move makes the folder the current drive and directory of the
// file services.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dos/file_services.h"

namespace dupereap {

// What the sweep run and pruning need of a folder list.
class FolderView {
 public:
  virtual ~FolderView() = default;
  // Current folder: "c:\work\old", lower case (single-byte letters only), no
  // trailing backslash except at a drive root ("c:\").
  virtual std::string CurrentFolder() const = 0;
  // Moves to `folder`: nothing for an empty path or one equal to the current
  // folder ignoring letter case; otherwise every folder on the way must exist
  // (else IOError, and nothing changes), the folder becomes the current drive
  // and directory, the display is rebuilt and the change event runs.
  virtual void MoveTo(const std::string& folder) = 0;
  // Re-reads the folder tree and runs the change event. A folder that no
  // longer exists gives way to its nearest existing ancestor.
  virtual void Refresh() = 0;
};

// The non-visual folder list: the one implementation of the move rules, used
// by the command-line tool, the tests and the window's folder lists.
class FolderListModel : public FolderView {
 public:
  // One line of the list's display.
  struct Entry {
    std::string folder;  // full DOS path of the entry's folder, lower case
    std::string label;   // what the line shows: "c:\" or a folder name
    int level = 0;       // indentation: 0 for the root
    bool open = false;   // root and folders down to the current one
  };

  // Starts at the current directory of `files`.
  explicit FolderListModel(FileServices& files);

  std::string CurrentFolder() const override;
  void MoveTo(const std::string& folder) override;
  void Refresh() override;

  // Makes `drive` the current drive and moves to its current directory.
  // Raises IOError when the drive cannot be made current; the list keeps its
  // folder then.
  void ChangeDrive(char drive);

  // The drive of the current folder, lower case.
  char Drive() const;

  // The display: the root and every folder down to the current one (open),
  // then the current folder's subfolders in lower case, sorted ignoring
  // letter case, hidden and system folders left out.
  // The subfolders are searched for at the first call after a move or a
  // refresh, since only a list on screen shows them.
  const std::vector<Entry>& Entries() const;
  // Index in Entries() of the current folder.
  int CurrentIndex() const { return current_index_; }

  // The change event; an empty function means none.
  void SetOnChange(std::function<void()> handler) {
    on_change_ = std::move(handler);
  }
  const std::function<void()>& OnChange() const { return on_change_; }

  // Runs before the change event when a move changes the drive, so that a
  // linked drive box can show the new drive first.
  void SetOnDriveChange(std::function<void(char)> handler) {
    on_drive_change_ = std::move(handler);
  }

 private:
  void Rebuild();
  void SetFolderFromServices();

  FileServices& files_;
  std::string folder_;
  mutable std::vector<Entry> entries_;
  mutable bool subfolders_listed_ = false;
  int current_index_ = 0;
  std::function<void()> on_change_;
  std::function<void(char)> on_drive_change_;
};

}  // namespace dupereap
