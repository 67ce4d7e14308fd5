// The non-visual folder list: its current folder, the lines it shows, and
// the events a window links to it. Every move makes the folder the current
// drive and directory of the file services.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dos/file_services.h"
#include "folders/folder_picker.h"

namespace dupereap {

// The non-visual folder list: the one implementation of the move rules, used
// by the command-line tool, the tests and the window's folder lists.
class FolderListModel : public FolderPicker {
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
