#include "ui/vcl/drive_combo_box.h"

#include <QSignalBlocker>
#include <algorithm>

#include "ui/vcl/application.h"
#include "ui/vcl/combo_box_accessible.h"
#include "ui/vcl/directory_list_box.h"

namespace dupereap::vcl {

TDriveComboBox::TDriveComboBox(TWinControl* parent, FileServices& files)
    : TWinControl(parent, new QComboBox), drives_(files.Drives()) {
  ComboBoxAccessible::Install();
  SetTabStop(true);
  for (char d : drives_) {
    Box()->addItem(QString(QLatin1Char(d)) + QLatin1Char(':'));
  }
  ShowDrive(files.CurrentDrive());
  QObject::connect(Box(), &QComboBox::activated, Box(), [this](int index) {
    if (index < 0 || index >= static_cast<int>(drives_.size())) return;
    const char chosen = drives_[index];
    Application->Guard([&] { SetDrive(chosen); });
  });
}

void TDriveComboBox::ShowDrive(char drive) {
  drive_ = drive;
  const auto at = std::find(drives_.begin(), drives_.end(), drive);
  const QSignalBlocker quiet(Box());
  Box()->setCurrentIndex(
      at == drives_.end() ? -1 : static_cast<int>(at - drives_.begin()));
}

void TDriveComboBox::SetDrive(char drive) {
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
