/*
 * Wraps Qt widgets as controls whose texts stay in Shift-JIS: each constructor hands a new widget
 * to TWinControl, and later calls cast Widget() back to that type. Captions are kept as given, so
 * reading one never goes back through Qt. User clicks and edits reach their handlers through
 * Application->Dispatch, while TEdit::SetText calls OnChange directly.
 */
#include "ui/vcl/std_controls.h"

#include <QSignalBlocker>

#include "ui/vcl/application.h"
#include "ui/vcl/qt_text.h"

namespace dupereap::vcl {

TButton::TButton(TWinControl* parent) : TWinControl(parent, new QPushButton) {
  SetTabStop(true);
  auto* button = static_cast<QPushButton*>(Widget());
  // In a QDialog, Enter could otherwise press an auto-default button.
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, button, [this] { Click(); });
}

void TButton::SetCaption(const std::string& sjis_caption) {
  caption_ = sjis_caption;
  static_cast<QPushButton*>(Widget())->setText(ToQt(sjis_caption));
}

void TButton::Click() {
  // The handler is taken at the click: a handler that switches OnClick
  // does not run the new one.
  const TNotifyEvent handler = OnClick;
  Application->Dispatch(handler, this);
}

TCheckBox::TCheckBox(TWinControl* parent) : TWinControl(parent, new QCheckBox) {
  SetTabStop(true);
}

void TCheckBox::SetCaption(const std::string& sjis_caption) {
  caption_ = sjis_caption;
  static_cast<QCheckBox*>(Widget())->setText(ToQt(sjis_caption));
}

bool TCheckBox::Checked() const {
  return static_cast<QCheckBox*>(Widget())->isChecked();
}

void TCheckBox::SetChecked(bool checked) {
  static_cast<QCheckBox*>(Widget())->setChecked(checked);
}

TGroupBox::TGroupBox(TWinControl* parent) : TWinControl(parent, new QGroupBox) {
  Widget()->setFocusPolicy(Qt::NoFocus);
}

void TGroupBox::SetCaption(const std::string& sjis_caption) {
  caption_ = sjis_caption;
  static_cast<QGroupBox*>(Widget())->setTitle(ToQt(sjis_caption));
}

TPanel::TPanel(TWinControl* parent) : TWinControl(parent, new QFrame) {
  auto* frame = static_cast<QFrame*>(Widget());
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  frame->setLineWidth(1);
  frame->setFocusPolicy(Qt::NoFocus);
}

TRect TPanel::ClientRect() const {
  // Leaves out the edge: a 100 by 40 panel gives {1, 1, 99, 39}.
  return {1, 1, Widget()->width() - 1, Widget()->height() - 1};
}

TEdit::TEdit(TWinControl* parent) : TWinControl(parent, new QLineEdit) {
  SetTabStop(true);
  WatchFocus(Widget());
  // textEdited reports the user's edits but not setText, so SetText runs OnChange itself. text_ is
  // updated before the handler runs, which therefore reads the new text.
  QObject::connect(Line(), &QLineEdit::textEdited, Line(),
                   [this](const QString& text) {
                     text_ = FromQt(text);
                     Application->Dispatch(OnChange, this);
                   });
}

// Only the reading is cut: with 300 bytes held, this returns the first 255, while SetText compares
// all 300.
std::string TEdit::Text() const { return text_.substr(0, kMaxTextBytes); }

void TEdit::SetText(const std::string& sjis_text) {
  if (sjis_text == text_) return;
  text_ = sjis_text;
  {
    const QSignalBlocker quiet(Line());
    Line()->setText(ToQt(sjis_text));
  }
  OnChange(this);
}

}  // namespace dupereap::vcl
