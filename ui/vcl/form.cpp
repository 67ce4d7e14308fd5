#include "ui/vcl/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "ui/vcl/qt_text.h"

namespace dupereap::vcl {

namespace {
constexpr TFrame kDesignFrame{4, 20, 4, 4};
}

TForm::TForm() : TWinControl(nullptr, new QWidget) {
  Widget()->setFont(Application->DefaultFont());
  Widget()->setWindowIcon(Application->Icon());
  hook_ = new EventHook(Widget(),
                        [this](QEvent* event) { return HandleEvent(event); });
}

TForm::~TForm() {
  delete hook_;  // the window's last events must not reach a form gone
  Application->ForgetForm(this);
}

void TForm::SetCaption(const std::string& sjis_caption) {
  caption_ = sjis_caption;
  Widget()->setWindowTitle(ToQt(sjis_caption));
}

TFrame TForm::Frame() const {
  const QWidget* w = Widget();
  const QRect outer = w->frameGeometry();
  const QRect inner = w->geometry();
  // The offscreen platforms draw no frame: the margins they report are a
  // stand-in of their own, not a window manager's.
  const QString platform = QGuiApplication::platformName();
  const bool frameless = platform == QLatin1String("offscreen") ||
                         platform == QLatin1String("minimal");
  if (!w->isVisible() || outer == inner || frameless) return kDesignFrame;
  return {inner.left() - outer.left(), inner.top() - outer.top(),
          outer.right() - inner.right(), outer.bottom() - inner.bottom()};
}

int TForm::Left() const { return Widget()->frameGeometry().x(); }
int TForm::Top() const { return Widget()->frameGeometry().y(); }
int TForm::Width() const { return ClientWidth() + Frame().Horizontal(); }
int TForm::Height() const { return ClientHeight() + Frame().Vertical(); }

void TForm::SetBounds(int left, int top, int width, int height) {
  ApplySizeLimits();
  const TFrame frame = Frame();
  QWidget* w = Widget();
  w->move(left, top);
  const QSize before = w->size();
  w->resize(std::max(0, width - frame.Horizontal()),
            std::max(0, height - frame.Vertical()));
  // A visible window gets its size event from the window system; a hidden
  // one only when shown, so it is delivered here.
  if (!w->isVisible() && w->size() != before) HandleSizeEvent();
}

void TForm::AfterConstruction() {
  ApplySizeLimits();
  UpdateTabOrder();
  Application->Dispatch(OnCreate, this);
  HandleSizeEvent();
}

void TForm::HandleSizeEvent() {
  Realign();
  Application->Dispatch(OnResize, this);
}

void TForm::ApplySizeLimits() {
  const TFrame frame = Frame();
  if (frame.left == applied_frame_.left && frame.top == applied_frame_.top &&
      frame.right == applied_frame_.right &&
      frame.bottom == applied_frame_.bottom) {
    return;
  }
  applied_frame_ = frame;
  TMinMaxInfo info;
  const QSize screen = QApplication::primaryScreen() != nullptr
                           ? QApplication::primaryScreen()->size()
                           : QSize(0, 0);
  info.ptMaxSize = {screen.width(), screen.height()};
  info.ptMaxTrackSize = {screen.width(), screen.height()};
  WMGetMinMaxInfo(info);
  Widget()->setMinimumSize(
      std::max(0, info.ptMinTrackSize.x - frame.Horizontal()),
      std::max(0, info.ptMinTrackSize.y - frame.Vertical()));
}

void TForm::UpdateTabOrder() {
  std::vector<TWinControl*> chain;
  CollectTabOrder(chain);
  for (size_t i = 1; i < chain.size(); ++i) {
    QWidget::setTabOrder(chain[i - 1]->Widget(), chain[i]->Widget());
  }
}

void TForm::FocusFirstControl() {
  QWidget* w = Widget();
  if (w->focusWidget() != nullptr) return;
  std::vector<TWinControl*> chain;
  CollectTabOrder(chain);
  for (TWinControl* c : chain) {
    if (c->CanFocus()) {
      c->Widget()->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void TForm::Show() {
  QWidget* w = Widget();
  if (!shown_once_) {
    shown_once_ = true;
    QScreen* screen = QApplication::primaryScreen();
    if (screen != nullptr) {
      const QRect area = screen->geometry();
      w->move(area.x() + std::max(0, (area.width() - Width()) / 2),
              area.y() + std::max(0, (area.height() - Height()) / 2));
    }
  }
  w->show();
  w->raise();
  w->activateWindow();
  FocusFirstControl();
}

void TForm::Close() { Widget()->close(); }

bool TForm::HandleEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize:
      HandleSizeEvent();
      return false;
    case QEvent::Show:
    case QEvent::Move:
      // The frame is known once the window manager has framed the window.
      ApplySizeLimits();
      return false;
    case QEvent::WindowActivate:
      FocusFirstControl();
      return false;
    case QEvent::Close:
      if (Application->InHandler()) {
        // A handler is in progress (a run yielding to the loop): carry the
        // close out when it has returned.
        event->ignore();
        if (!close_pending_) {
          close_pending_ = true;
          Application->WhenBackInLoop([this] {
            close_pending_ = false;
            Close();
          });
        }
        return true;
      }
      if (Application->MainForm() == this) Application->Terminate(0);
      return false;
    default:
      return false;
  }
}

}  // namespace dupereap::vcl
