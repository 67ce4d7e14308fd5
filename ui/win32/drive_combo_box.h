// The drive box over the system's drop-down list (COMBOBOX): the drives of
// the file services' drive table, linked by DirList to a folder list that it
// moves to the chosen drive. The API is the Qt layer's.
#pragma once

#include <vector>

#include "dos/file_services.h"
#include "ui/vcl/controls.h"

namespace dupereap::vcl {

class TDirectoryListBox;

class TDriveComboBox : public TWinControl {
 public:
  TDriveComboBox(TWinControl* parent, FileServices& files);

  // The drive shown, lower case.
  char Drive() const { return drive_; }
  // Chooses `drive` as the user does: the box shows it at once, then the
  // linked list moves to that drive's current directory; an IOError from
  // that move leaves the box showing the new drive.
  void SetDrive(char drive);
  // Shows `drive` without moving the list (the list moved by itself).
  void ShowDrive(char drive);

  TDirectoryListBox* DirList() const { return dir_list_; }
  // Links the folder list, and shows its drive.
  void SetDirList(TDirectoryListBox* list);

  const std::vector<char>& Drives() const { return drives_; }

 protected:
  void Notified(unsigned code) override;
  // The window holds the drop-down list below the box.
  int WindowHeight(int height) const override { return height + 160; }
  void Resized() override;

 private:
  // The user's choice in the box, once made.
  void Chosen();

  std::vector<char> drives_;
  char drive_ = 0;
  TDirectoryListBox* dir_list_ = nullptr;
};

}  // namespace dupereap::vcl
