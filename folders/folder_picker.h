// A folder picker as the sweep run and pruning see it: one current folder,
// moved by the user, by the drive box, by typed paths, by the end-of-run
// refresh and by pruning. The window's folder lists and the tool's sides are
// folder pickers (folder_list_model.h holds the one implementation of the
// move rules).
#pragma once

#include <string>

namespace dupereap {

// What the sweep run and pruning need of a folder list.
class FolderPicker {
 public:
  virtual ~FolderPicker() = default;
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

}  // namespace dupereap
