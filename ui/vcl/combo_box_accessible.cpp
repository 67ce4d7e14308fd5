#include "ui/vcl/combo_box_accessible.h"

#include <QAbstractItemView>

namespace dupereap::vcl {

namespace {

// Asked for each class of the object, most derived first: the plain box
// only, as the edit box of an editable one is a child Qt's own interface
// knows how to show.
QAccessibleInterface* ComboBoxFactory(const QString& class_name,
                                      QObject* object) {
  if (class_name != QLatin1String("QComboBox")) return nullptr;
  auto* box = qobject_cast<QComboBox*>(object);
  if (box == nullptr || box->isEditable()) return nullptr;
  return new ComboBoxAccessible(box);
}

}  // namespace

ComboBoxAccessible::ComboBoxAccessible(QComboBox* box)
    : QAccessibleWidget(box, QAccessible::ComboBox) {}

void ComboBoxAccessible::Install() {
  // Installed after the application's own factory, so asked before it.
  static const bool installed = [] {
    QAccessible::installFactory(&ComboBoxFactory);
    return true;
  }();
  (void)installed;
}

QString ComboBoxAccessible::text(QAccessible::Text t) const {
  switch (t) {
    case QAccessible::Name: {
      const QString name = QAccessibleWidget::text(t);
      return name.isEmpty() ? Box()->currentText() : name;
    }
    case QAccessible::Value:
      return Box()->currentText();
    default:
      return QAccessibleWidget::text(t);
  }
}

QAccessible::State ComboBoxAccessible::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  s.expandable = true;
  s.expanded = Box()->view()->isVisible();
  s.collapsed = !s.expanded;
  return s;
}

int ComboBoxAccessible::childCount() const { return 1; }

QAccessibleInterface* ComboBoxAccessible::child(int index) const {
  if (index != 0) return nullptr;
  return QAccessible::queryAccessibleInterface(Box()->view());
}

int ComboBoxAccessible::indexOfChild(const QAccessibleInterface* child) const {
  return child != nullptr && child->object() == Box()->view() ? 0 : -1;
}

QStringList ComboBoxAccessible::actionNames() const {
  return {showMenuAction(), pressAction()};
}

void ComboBoxAccessible::doAction(const QString& action) {
  if (action != showMenuAction() && action != pressAction()) return;
  if (Box()->view()->isVisible()) {
    Box()->hidePopup();
  } else {
    Box()->showPopup();
  }
}

}  // namespace dupereap::vcl
