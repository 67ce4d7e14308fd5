/*
 * Keeps a drop-down box of drives and a linked folder list on the same drive, in both directions.
 * A choice by the user passes through Chosen to SetDrive, which updates the box and then moves the
 * list; a move that began in the list comes in through ShowDrive, which changes only the box. A
 * drive's position in drives_ is also its index in the box.
 */
#include "ui/vcl/drive_combo_box.h"

#include <windows.h>
#undef Yield

#include <algorithm>
#include <string>

#include "ui/vcl/application.h"
#include "ui/vcl/directory_list_box.h"

namespace dupereap::vcl {

TDriveComboBox::TDriveComboBox(TWinControl* parent, FileServices& files)
    : TWinControl(parent, L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL),
      drives_(files.Drives()) {
  SetTabStop(true);
  for (char d : drives_) {
    const std::wstring item{static_cast<wchar_t>(d), L':'};
    SendMessageW(Handle(), CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(item.c_str()));
  }
  ShowDrive(files.CurrentDrive());
}

// The box's own height is that of its selection field.
void TDriveComboBox::Resized() {
  // A height of 21 gives a field of 15; heights of 7 or less give 1. The item index -1 below means
  // the selection field, not a list line.
  const int field = std::max(1, Height() - 6);
  SendMessageW(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
}

void TDriveComboBox::ShowDrive(char drive) {
  drive_ = drive;
  const auto at = std::find(drives_.begin(), drives_.end(), drive);
  // A drive that is not in the table clears the selection, though drive_ still records it.
  SendMessageW(Handle(), CB_SETCURSEL,
               at == drives_.end() ? static_cast<WPARAM>(-1)
                                   : static_cast<WPARAM>(at - drives_.begin()),
               0);
}

void TDriveComboBox::Notified(unsigned code) {
  // A change in the open list is a choice once the list closes on it; in
  // the closed box (the arrow keys) at once.
  if (code == CBN_SELCHANGE &&
      SendMessageW(Handle(), CB_GETDROPPEDSTATE, 0, 0) == FALSE) {
    Chosen();
  } else if (code == CBN_CLOSEUP) {
    Chosen();
  }
}

void TDriveComboBox::Chosen() {
  const LRESULT index = SendMessageW(Handle(), CB_GETCURSEL, 0, 0);
  if (index < 0 || index >= static_cast<LRESULT>(drives_.size())) return;
  const char chosen = drives_[static_cast<size_t>(index)];
  Application->Guard([&] { SetDrive(chosen); });
}

void TDriveComboBox::SetDrive(char drive) {
  // Closing the open list without a new choice also arrives here, and must not move the folder
  // list.
  if (drive == drive_) return;
  ShowDrive(drive);
  if (dir_list_ != nullptr) dir_list_->ChangeDrive(drive);
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
  dir_list_ = list;
  if (list != nullptr) {
    list->SetDriveBox(this);
    ShowDrive(list->Drive());
  }
}

}  // namespace dupereap::vcl
