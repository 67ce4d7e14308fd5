#include "ui/vcl/memo.h"

#include <QFontInfo>
#include <QScrollBar>
#include <QTextBlock>
#include <cstdlib>

#include "text/cp932.h"
#include "dos/dos_error.h"
#include "ui/vcl/qt_text.h"

namespace dupereap::vcl {

namespace {
constexpr size_t kLineBreakBytes = 2;  // CR LF
}

TMemo::TMemo(TWinControl* parent) : TWinControl(parent, new QPlainTextEdit) {
  SetTabStop(true);
  QPlainTextEdit* edit = Edit();
  edit->setReadOnly(true);
  edit->setUndoRedoEnabled(false);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                Qt::TextSelectableByKeyboard);
  edit->setFocusPolicy(Qt::StrongFocus);
}

std::string TMemo::Line(int64_t index) const {
  if (index < 0 || index >= line_count_) return {};
  return FromQt(
      Edit()->document()->findBlockByNumber(static_cast<int>(index)).text());
}

void TMemo::Clear() {
  Edit()->clear();
  bytes_ = 0;
  line_count_ = 0;
  OnChange(this);
}

void TMemo::PlainAppend(const std::string& line) {
  const size_t needed = line.size() + kLineBreakBytes;
  if (bytes_ > capacity_ || needed > capacity_ - bytes_) {
    throw Error(Sjis("行を挿入できません"));
  }
  Edit()->appendPlainText(ToQt(line));
  bytes_ += needed;
  ++line_count_;
  OnChange(this);
}

void TMemo::GuardedAppend(const std::string& line) {
  try {
    PlainAppend(line);
  } catch (...) {
    try {
      Clear();
    } catch (...) {
      // Never raises: a failing change handler is left out too.
    }
  }
}

int TMemo::FontHeight() const {
  const QFont font = Widget()->font();
  const int pixels =
      font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  return -std::abs(pixels);
}

int TMemo::ClientHeight() const { return Edit()->contentsRect().height(); }

void TMemo::ShowVerticalScrollBar(bool shown) {
  Edit()->setVerticalScrollBarPolicy(shown ? Qt::ScrollBarAlwaysOn
                                           : Qt::ScrollBarAlwaysOff);
}

bool TMemo::VerticalScrollBarShown() const {
  return Edit()->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
}

}  // namespace dupereap::vcl
