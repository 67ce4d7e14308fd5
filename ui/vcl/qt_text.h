// The edge between the program's Shift-JIS text and Qt's Unicode strings.
// Text crosses it only inside the control layer.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace dupereap::vcl {

// Shift-JIS to Qt; bytes without a CP932 meaning show as U+FFFD.
QString ToQt(std::string_view sjis);

// Qt to Shift-JIS; a character that CP932 cannot hold becomes '?'.
std::string FromQt(const QString& text);

}  // namespace dupereap::vcl
