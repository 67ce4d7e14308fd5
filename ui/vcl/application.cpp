#include "ui/vcl/application.h"

#include "ui/vcl/focus_frame_style.h"

#include <QFontDatabase>
#include <QMessageBox>
#include <QPixmap>
#include <algorithm>
#include <filesystem>

#include "text/cp932.h"
#include "dos/dos_error.h"
#include "text/sjis_text.h"
#include "text/translated_text.h"
#include "ui/vcl/form.h"
#include "ui/vcl/main_icon.h"
#include "ui/vcl/qt_text.h"
#include "ui/vcl/screen_rate_drawing.h"

namespace dupereap::vcl {

TApplication* Application = nullptr;

std::string TitleFromProgramFile(const std::string& program_file) {
  std::string name = std::filesystem::path(program_file).stem().string();
  if (name.empty()) return name;
  return name.substr(0, 1) + LowerCase(name.substr(1));
}

std::string ErrorBoxTitle(const std::string& sjis_title) {
  constexpr int kMaxCharacters = 63;
  size_t at = 0;
  for (int characters = 0;
       at < sjis_title.size() && characters < kMaxCharacters; ++characters) {
    at += IsLeadByte(static_cast<unsigned char>(sjis_title[at])) ? 2 : 1;
  }
  return sjis_title.substr(0, std::min(at, sjis_title.size()));
}

TApplication::TApplication(int& argc, char** argv) {
  if (QApplication::instance() == nullptr) {
    own_app_ = std::make_unique<QApplication>(argc, argv);
  }
  // The loop ends when the main form closes, by Terminate, not when the
  // last window goes: a deferred close must find no quit request queued.
  QApplication::setQuitOnLastWindowClosed(false);
  title_ = TitleFromProgramFile(argc > 0 && argv[0] ? argv[0] : "");
  icon_ = QIcon(QPixmap::fromImage(DrawMainIcon()));
  QApplication::setWindowIcon(icon_);
  // The application takes ownership of the style.
  QApplication::setStyle(new FocusFrameStyle);
  QApplication::setApplicationName(ToQt(title_));
  Application = this;
}

TApplication::~TApplication() {
  if (Application == this) Application = nullptr;
}

QFont TApplication::DefaultFont() const {
  const QStringList families = QFontDatabase::families();
  QFont font;
  if (families.contains(QStringLiteral("System"))) {
    font.setFamily(QStringLiteral("System"));
  } else {
    // Japanese-capable families, best first; Qt's own fallback after them.
    // The proportional IPA face first: its captions fit the designed check
    // box widths, the fixed-pitch one is a few pixels too wide for them.
    font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                      QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("VL Gothic")});
  }
  font.setPixelSize(13);
  font.setStyleStrategy(QFont::PreferDefault);
  return font;
}

int TApplication::Run() {
  if (main_form_ == nullptr) return 0;
  main_form_->Show();
  running_ = true;
  const int code = QApplication::exec();
  running_ = false;
  return code;
}

void TApplication::Terminate(int code) {
  if (running_) QApplication::exit(code);
}

void TApplication::ProcessMessages() {
  RunMessageHook();
  QApplication::processEvents(QEventLoop::AllEvents);
}

// A run yields tens of thousands of times a second, and one pass over the
// message queue costs more than the step of the run between two yields:
// passing over it at every yield made the window's run many times slower
// than the same run without a window. Qt cannot tell cheaply whether a
// message waits (its dispatcher finds out only by polling), so the yield
// goes by time instead: it processes the messages when a few milliseconds
// have passed since it last did. A message waits at most that long plus one
// step of the run (one block read, one candidate), below what a user can
// notice; so a click on the stop button, a resize or a close is still
// handled before anyone could tell the difference, while the idle yields in
// between cost a clock reading.
//
// A pass that draws (the log's new lines, the gauge) costs a millisecond or
// more, several when the X server is slow to take the picture, and that
// cost comes with every frame however slowly the run goes. The wait after
// a pass is therefore nine times what the pass took, so that the passes
// take no more than about a tenth of the run's time; it never exceeds
// kLongestYieldIntervalMs, so that a slow pass (a resize laying the window
// out anew) does not make the window slow to answer.
void TApplication::Yield() {
  RunMessageHook();
  if (since_yield_messages_.isValid() &&
      !since_yield_messages_.hasExpired(yield_interval_ms_)) {
    return;
  }
  QElapsedTimer pass;
  pass.start();
  QApplication::processEvents(QEventLoop::AllEvents);
  yield_interval_ms_ =
      std::clamp<qint64>(9 * pass.nsecsElapsed() / 1000000, kYieldIntervalMs,
                         kLongestYieldIntervalMs);
  since_yield_messages_.start();
}

void TApplication::RunMessageHook() {
  if (!message_hook_ || in_message_hook_) return;
  in_message_hook_ = true;
  // The hook is a test's; what it throws is an error of the handler.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{in_message_hook_};
  message_hook_();
}

void TApplication::Dispatch(const TNotifyEvent& handler, TObject* sender) {
  if (!handler.Assigned()) return;
  Guard([&] { handler(sender); });
}

void TApplication::Guard(const std::function<void()>& handling) {
  ++handler_depth_;
  try {
    handling();
  } catch (const std::exception& e) {
    LeaveHandler();
    ShowException(e);
    return;
  } catch (...) {
    LeaveHandler();
    ShowException(Error(Tr("不明なエラー")));
    return;
  }
  LeaveHandler();
}

void TApplication::LeaveHandler() {
  if (--handler_depth_ > 0) return;
  // Back to the loop (or to the error box): the controls show their state
  // now, not a frame later.
  ScreenRateDrawing::DrawAllRequested();
  if (back_in_loop_.empty()) return;
  auto actions = std::move(back_in_loop_);
  back_in_loop_.clear();
  for (auto& action : actions) action();
}

void TApplication::WhenBackInLoop(std::function<void()> action) {
  if (handler_depth_ == 0) {
    action();
  } else {
    back_in_loop_.push_back(std::move(action));
  }
}

void TApplication::ShowException(const std::exception& e) {
  const std::string title = ErrorBoxTitle(title_);
  const std::string text = ExceptionMessage(e) + Tr("。");
  if (error_box_hook_) {
    error_box_hook_(title, text);
    return;
  }
  QWidget* parent = QApplication::activeWindow();
  if (parent == nullptr && main_form_ != nullptr) parent = main_form_->Widget();
  QMessageBox box(QMessageBox::Critical, ToQt(title), ToQt(text),
                  QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace dupereap::vcl
