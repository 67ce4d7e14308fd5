// The application object: start, message loop, process-messages (the
// program's yield), title and icon, and the standard error box that shows an
// exception escaping any event handler.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QIcon>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "ui/vcl/notify_event.h"

namespace dupereap::vcl {

class TForm;

class TApplication {
 public:
  // Starts the window system (or joins the QApplication already running, as
  // tests do). The title comes from the program file's name: no folder, no
  // extension, first letter kept, every further letter in lower case.
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  const std::string& Title() const { return title_; }
  void SetTitle(std::string sjis_title) { title_ = std::move(sjis_title); }
  const QIcon& Icon() const { return icon_; }

  // The font every form takes: character height 13 pixels, "System" where
  // it exists, else a family that shows Japanese.
  QFont DefaultFont() const;

  // The first form shown by Run; the first form created becomes it.
  TForm* MainForm() const { return main_form_; }
  void SetMainForm(TForm* form) {
    if (main_form_ == nullptr) main_form_ = form;
  }
  // A form going away stops being the main form.
  void ForgetForm(TForm* form) {
    if (main_form_ == form) main_form_ = nullptr;
  }

  // Shows the main form (centred on its first showing) and runs the message
  // loop until the main form closes; returns the exit code, 0.
  int Run();

  // Processes every waiting message, then returns.
  void ProcessMessages();
  // The yield of a long piece of work (the run's, at every candidate and
  // every compared block): runs the message hook, and processes every
  // waiting message once some milliseconds have passed since a yield last
  // did: kYieldIntervalMs, or more after a slow pass, never more than
  // kLongestYieldIntervalMs (see Yield in application.cpp for why).
  void Yield();
  static constexpr int kYieldIntervalMs = 4;
  static constexpr int kLongestYieldIntervalMs = 50;

  // Runs `handler` with `sender` as an event handler: an exception that
  // escapes it goes to the error box and the program goes on.
  void Dispatch(const TNotifyEvent& handler, TObject* sender);
  // The same for any piece of event handling.
  void Guard(const std::function<void()>& handling);

  // True while an event handler runs (at any depth, a yield included).
  bool InHandler() const { return handler_depth_ > 0; }
  // Runs `action` as soon as no handler runs any more: at once when none
  // runs, else when the outermost handler has returned to the loop.
  void WhenBackInLoop(std::function<void()> action);

  // The standard error box: stop icon, the title (at most 63 characters),
  // the exception's message followed by "。".
  void ShowException(const std::exception& e);
  // Tests intercept the error box: the hook gets title and text (Shift-JIS)
  // instead of a box being shown.
  using ErrorBoxHook =
      std::function<void(const std::string& title, const std::string& text)>;
  void SetErrorBoxHook(ErrorBoxHook hook) { error_box_hook_ = std::move(hook); }
  // Tests act at the yield: the hook runs at the start of every
  // ProcessMessages and every Yield (not again while it runs).
  void SetMessageHook(std::function<void()> hook) {
    message_hook_ = std::move(hook);
  }

  // Ends the message loop of Run with `code`.
  void Terminate(int code = 0);

 private:
  void LeaveHandler();
  void RunMessageHook();

  std::unique_ptr<QApplication> own_app_;
  std::string title_;
  QIcon icon_;
  TForm* main_form_ = nullptr;
  int handler_depth_ = 0;
  bool running_ = false;
  bool in_message_hook_ = false;
  // Since the last yield that processed the messages; invalid before one.
  QElapsedTimer since_yield_messages_;
  // How long the yields wait from there.
  qint64 yield_interval_ms_ = kYieldIntervalMs;
  std::vector<std::function<void()>> back_in_loop_;
  ErrorBoxHook error_box_hook_;
  std::function<void()> message_hook_;
};

// The program-wide application object.
extern TApplication* Application;

// Program title from a program file name, by the rule above.
std::string TitleFromProgramFile(const std::string& program_file);

// The first 63 characters of a title, never cutting a double-byte character.
std::string ErrorBoxTitle(const std::string& sjis_title);

}  // namespace dupereap::vcl
