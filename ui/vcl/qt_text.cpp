#include "ui/vcl/qt_text.h"

#include <QList>

#include "text/cp932.h"

namespace dupereap::vcl {

QString ToQt(std::string_view sjis) {
  return QString::fromStdString(ToUtf8ForDisplay(sjis));
}

std::string FromQt(const QString& text) {
  const std::string utf8 = text.toStdString();
  if (auto whole = Utf8ToCp932(utf8)) return *whole;
  // Slow path, only for text holding characters CP932 lacks: convert
  // character by character.
  std::string out;
  for (uint code_point : text.toUcs4()) {
    const QString one =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(&code_point), 1);
    auto converted = Utf8ToCp932(one.toStdString());
    out += converted ? *converted : std::string("?");
  }
  return out;
}

}  // namespace dupereap::vcl
