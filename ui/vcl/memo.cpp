#include "ui/vcl/memo.h"

#include <QEvent>
#include <QFontInfo>
#include <QScrollBar>
#include <QTextBlock>
#include <cstdlib>

#include "text/cp932.h"
#include "text/translated_text.h"
#include "dos/dos_error.h"
#include "ui/vcl/qt_text.h"

namespace dupereap::vcl {

namespace {

constexpr size_t kLineBreakBytes = 2;  // CR LF

// The user's input, by which the pane's text is selected, copied, scrolled
// or paged through.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

}  // namespace

TMemo::TMemo(TWinControl* parent)
    : TWinControl(parent, new QPlainTextEdit), drawing_([this] { Flush(); }) {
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
  // Whatever the user does in the pane acts on the whole log: the lines
  // still waiting for the next frame go in first.
  for (QObject* part : {static_cast<QObject*>(edit),
                        static_cast<QObject*>(edit->viewport()),
                        static_cast<QObject*>(edit->verticalScrollBar())}) {
    Hook(part, [this](QEvent* event) {
      if (IsUserInput(event->type())) Flush();
      return false;
    });
  }
}

std::string TMemo::Line(int64_t index) const {
  if (index < 0 || index >= line_count_) return {};
  Flush();
  return FromQt(
      Edit()->document()->findBlockByNumber(static_cast<int>(index)).text());
}

void TMemo::Flush() const {
  drawing_.Cancel();
  if (waiting_.isEmpty() || Edit() == nullptr) return;
  // appendPlainText adds the first line break itself when the document
  // holds a character, and keeps the view at the bottom when it was there,
  // as the appends one by one did.
  QString text = std::move(waiting_);
  waiting_.clear();
  if (!Edit()->document()->isEmpty()) text.remove(0, 1);
  // A batch of many lines is drawn anew as a whole (the edit repaints the
  // whole view after it). With the view's drawing held while the lines go
  // in, keeping the view at the bottom just moves its top; drawing on,
  // the edit would first lay out every line between the old top and the
  // new one to scroll the old picture, which the repaint then covers.
  QWidget* view = Edit()->viewport();
  const bool drawing = view->updatesEnabled();
  view->setUpdatesEnabled(false);
  Edit()->appendPlainText(text);
  view->setUpdatesEnabled(drawing);
}

void TMemo::Clear() {
  drawing_.Cancel();
  waiting_.clear();
  empty_document_ = true;
  Edit()->clear();
  bytes_ = 0;
  line_count_ = 0;
  OnChange(this);
}

void TMemo::PlainAppend(const std::string& line) {
  const size_t needed = line.size() + kLineBreakBytes;
  if (bytes_ > capacity_ || needed > capacity_ - bytes_) {
    throw Error(Tr("行を挿入できません"));
  }
  // What appendPlainText(line) would add: a line break unless the document
  // is empty, then the line (an empty line into an empty document adds
  // nothing and leaves it empty). The break is a paragraph separator, not a
  // line feed, which a line ending in a carriage return would swallow.
  const QString text = ToQt(line);
  if (!empty_document_) waiting_ += QChar(QChar::ParagraphSeparator);
  waiting_ += text;
  empty_document_ = empty_document_ && text.isEmpty();
  drawing_.Request();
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
  // The rule asks after every line; setting the policy lays the edit out
  // again even when it does not change, so only a change is passed on.
  const Qt::ScrollBarPolicy policy =
      shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  if (Edit()->verticalScrollBarPolicy() == policy) return;
  Edit()->setVerticalScrollBarPolicy(policy);
}

bool TMemo::VerticalScrollBarShown() const {
  return Edit()->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
}

}  // namespace dupereap::vcl
