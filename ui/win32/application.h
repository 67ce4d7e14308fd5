// The application object over Win32: start, message loop, process-messages
// (the program's yield), title and font, and the system's standard error
// box (MessageBoxW with the stop icon) for an exception escaping any event
// handler. The API is the Qt layer's.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "ui/vcl/notify_event.h"

struct tagMSG;

namespace dupereap::vcl {

class TForm;

class TApplication {
 public:
  // Starts the window system's part of the program. The title comes from
  // the program file's name: no folder, no extension, first letter kept,
  // every further letter in lower case.
  TApplication(int& argc, char** argv);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  const std::string& Title() const { return title_; }
  void SetTitle(std::string sjis_title) { title_ = std::move(sjis_title); }

  // The font every control takes (an HFONT): character height 13 pixels,
  // "System" where it shows Japanese, else a family that does.
  void* FontHandle() const { return font_; }
  // The face name the font was made with (UTF-16).
  const std::wstring& FontFace() const { return font_face_; }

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
  // did, as over Qt (a look at the queue costs a call to the window system).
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
  // One message: the Tab key moves the focus through the form's tab order;
  // every other message goes to its window.
  void Deliver(tagMSG& message);
  // Draws what the controls put off (the log's lines).
  void DrawPending();

  std::string title_;
  void* font_ = nullptr;
  std::wstring font_face_;
  TForm* main_form_ = nullptr;
  int handler_depth_ = 0;
  bool running_ = false;
  bool quit_seen_ = false;
  int quit_code_ = 0;
  bool in_message_hook_ = false;
  // The performance counter at the last yield that processed the messages;
  // 0 before one.
  int64_t since_yield_messages_ = 0;
  int64_t yield_interval_ms_ = kYieldIntervalMs;
  std::vector<std::function<void()>> back_in_loop_;
  ErrorBoxHook error_box_hook_;
  std::function<void()> message_hook_;
};

// The program-wide application object.
extern TApplication* Application;

// Whether the user's display language is English (GetUserDefaultUILanguage).
bool UserLanguageIsEnglish();

// Program title from a program file name, by the rule above.
std::string TitleFromProgramFile(const std::string& program_file);

// The first 63 characters of a title, never cutting a double-byte character.
std::string ErrorBoxTitle(const std::string& sjis_title);

}  // namespace dupereap::vcl
