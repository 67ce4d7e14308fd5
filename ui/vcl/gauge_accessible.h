// The gauge as assistive technology sees it: a progress bar whose value is
// the gauge's progress between its minimum and maximum, and whose text is
// the percentage written on the bar. The gauge is drawn by hand, so Qt
// would otherwise offer it as a plain, silent widget.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <cstdint>
#include <functional>

namespace dupereap::vcl {

class GaugeWidget;
class TGauge;

class GaugeAccessible : public QAccessibleWidget,
                        public QAccessibleValueInterface {
 public:
  explicit GaugeAccessible(GaugeWidget* widget);

  // Makes Qt build this interface for every gauge; once is enough, more
  // calls do nothing.
  static void Install();

  // Whether anyone hears the announcements: assistive technology through
  // Qt, or a test's hook. Cheap: the run changes the progress at each row.
  static bool Listening();
  // Tells the listeners that the gauge shows `progress` now.
  static void AnnounceValue(GaugeWidget* widget, int64_t progress);
  // A test's listener, in place of Qt's (which never listens on the
  // offscreen platform); an empty hook removes it.
  using AnnouncementHook =
      std::function<void(const QWidget& gauge, int64_t progress)>;
  static void SetAnnouncementHook(AnnouncementHook hook);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QString text(QAccessible::Text t) const override;

  // The value interface; the progress is the run's to set, not the user's.
  QVariant currentValue() const override;
  void setCurrentValue(const QVariant& value) override;
  QVariant maximumValue() const override;
  QVariant minimumValue() const override;
  QVariant minimumStepSize() const override;

 private:
  const TGauge& Gauge() const;
};

}  // namespace dupereap::vcl
