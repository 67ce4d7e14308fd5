#include "ui/vcl/gauge_accessible.h"

#include "ui/vcl/gauge.h"
#include "ui/vcl/gauge_widget.h"

namespace dupereap::vcl {

namespace {

// Qt asks the factories for each class of the object, most derived first;
// the gauge's widget declares no class of its own to Qt, so it is known by
// its C++ type.
QAccessibleInterface* GaugeFactory(const QString& /*class_name*/,
                                   QObject* object) {
  if (auto* widget = dynamic_cast<GaugeWidget*>(object)) {
    return new GaugeAccessible(widget);
  }
  return nullptr;
}

GaugeAccessible::AnnouncementHook& Hook() {
  static GaugeAccessible::AnnouncementHook hook;
  return hook;
}

}  // namespace

GaugeAccessible::GaugeAccessible(GaugeWidget* widget)
    : QAccessibleWidget(widget, QAccessible::ProgressBar) {}

void GaugeAccessible::Install() {
  // Installed after the application's own factory, so asked before it.
  static const bool installed = [] {
    QAccessible::installFactory(&GaugeFactory);
    return true;
  }();
  (void)installed;
}

bool GaugeAccessible::Listening() {
  return Hook() || QAccessible::isActive();
}

void GaugeAccessible::AnnounceValue(GaugeWidget* widget, int64_t progress) {
  if (widget == nullptr) return;
  if (Hook()) {
    Hook()(*widget, progress);
    return;
  }
  if (!QAccessible::isActive()) return;
  QAccessibleValueChangeEvent event(widget,
                                    QVariant::fromValue<qlonglong>(progress));
  QAccessible::updateAccessibility(&event);
}

void GaugeAccessible::SetAnnouncementHook(AnnouncementHook hook) {
  Hook() = std::move(hook);
}

void* GaugeAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::ValueInterface) {
    return static_cast<QAccessibleValueInterface*>(this);
  }
  return QAccessibleWidget::interface_cast(type);
}

QString GaugeAccessible::text(QAccessible::Text t) const {
  if (t == QAccessible::Value) return Gauge().PercentText();
  return QAccessibleWidget::text(t);
}

const TGauge& GaugeAccessible::Gauge() const {
  return static_cast<const GaugeWidget*>(widget())->Gauge();
}

QVariant GaugeAccessible::currentValue() const {
  return QVariant::fromValue<qlonglong>(Gauge().Progress());
}

void GaugeAccessible::setCurrentValue(const QVariant& /*value*/) {}

QVariant GaugeAccessible::maximumValue() const {
  return QVariant::fromValue<qlonglong>(Gauge().MaxValue());
}

QVariant GaugeAccessible::minimumValue() const {
  return QVariant::fromValue<qlonglong>(Gauge().MinValue());
}

QVariant GaugeAccessible::minimumStepSize() const {
  return QVariant::fromValue<qlonglong>(1);
}

}  // namespace dupereap::vcl
