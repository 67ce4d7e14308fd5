// A drop-down list box as assistive technology sees it, called by its own
// accessible name. Qt's own interface for a combo box calls it by the item
// it shows on Linux (both drive boxes would be "c:"), whatever name the
// program gave it; this one keeps the shown item as the box's value and
// its list as its one child, and falls back to the shown item for a box
// the program gave no name.
#pragma once

#include <QAccessibleWidget>
#include <QComboBox>

namespace dupereap::vcl {

class ComboBoxAccessible : public QAccessibleWidget {
 public:
  explicit ComboBoxAccessible(QComboBox* box);

  // Makes Qt build this interface for every non-editable combo box; once is
  // enough, more calls do nothing.
  static void Install();

  QString text(QAccessible::Text t) const override;
  QAccessible::State state() const override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;

  // Opening the list, as Alt+Down does.
  QStringList actionNames() const override;
  void doAction(const QString& action) override;

 private:
  QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

}  // namespace dupereap::vcl
