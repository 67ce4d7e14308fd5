// The folder list over the system's list box (LISTBOX, drawn by the
// layer): the drive root and each folder down to the current one (open
// folder pictures), then the current folder's subfolders (closed ones), one
// line of 16 pixels each. A double-click or the Enter key moves the list to
// the entry's folder; a single click only selects it. While the list has the
// focus, its current line wears the system's dotted focus frame. The move
// rules are the non-visual FolderListModel's. The API is the Qt layer's.
#pragma once

#include <string>

#include "folders/folder_list_model.h"
#include "ui/vcl/controls.h"

namespace dupereap::vcl {

class TDriveComboBox;

class TDirectoryListBox : public TWinControl, public FolderPicker {
 public:
  static constexpr int kItemHeight = 16;

  TDirectoryListBox(TWinControl* parent, FileServices& files);

  // FolderPicker, as the model does it; every move rebuilds the lines, then
  // runs OnChange.
  std::string CurrentFolder() const override { return model_.CurrentFolder(); }
  void MoveTo(const std::string& folder) override { model_.MoveTo(folder); }
  void Refresh() override { model_.Refresh(); }
  // The drive box's choice: the drive's current directory.
  void ChangeDrive(char drive) { model_.ChangeDrive(drive); }
  char Drive() const { return model_.Drive(); }

  const FolderListModel& Model() const { return model_; }

  // The line that is selected (not necessarily the current folder's).
  int ItemIndex() const;
  void SetItemIndex(int index);
  // Moves to the folder of line `index`, as a double-click on it does.
  void OpenItem(int index);
  // The lines the list box holds, as shown (Shift-JIS).
  int ItemCount() const;

  // The list's change event: a handler and its object, or empty.
  TNotifyEvent OnChange;

 protected:
  bool WndProc(TMessage& message) override;
  void Notified(unsigned code) override;
  void DrawItem(const void* item) override;
  bool OnWindowColour() const override { return true; }

 private:
  friend class TDriveComboBox;
  void SetDriveBox(TDriveComboBox* box) { drive_box_ = box; }
  void RebuildItems();

  FolderListModel model_;
  TDriveComboBox* drive_box_ = nullptr;
};

}  // namespace dupereap::vcl
