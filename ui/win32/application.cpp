/*
 * Pumps the Win32 message queue and contains the errors that event handling raises. Run takes
 * messages until a quit request arrives, while a long job inside a handler calls Yield, which
 * empties the same queue from within. Guard counts how deeply handlers are nested; when the
 * outermost one leaves, the held-back log lines are drawn and the actions put off until then run.
 * The quit flag and code carry a request met in a nested pass out to Run.
 */
#include "ui/vcl/application.h"

#include <windows.h>
#undef Yield

#include <algorithm>
#include <filesystem>

#include "dos/dos_error.h"
#include "text/sjis_text.h"
#include "text/translated_text.h"
#include "ui/vcl/form.h"
#include "ui/vcl/memo.h"
#include "ui/vcl/win32_text.h"
#include "ui/vcl/window_classes.h"

namespace dupereap::vcl {

TApplication* Application = nullptr;

std::string TitleFromProgramFile(const std::string& program_file) {
  std::string name = std::filesystem::path(program_file).stem().string();
  // An empty name has to leave here, since substr(1) throws on an empty string.
  if (name.empty()) return name;
  return name.substr(0, 1) + LowerCase(name.substr(1));
}

bool UserLanguageIsEnglish() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_ENGLISH;
}

std::string ErrorBoxTitle(const std::string& sjis_title) {
  constexpr int kMaxCharacters = 63;
  size_t at = 0;
  for (int characters = 0;
       at < sjis_title.size() && characters < kMaxCharacters; ++characters) {
    // The count is in characters, the position in bytes: 63 double-byte characters take 126 bytes.
    // A lone lead byte at the end moves the position one past the size, which the min below takes
    // back.
    at += IsLeadByte(static_cast<unsigned char>(sjis_title[at])) ? 2 : 1;
  }
  return sjis_title.substr(0, std::min(at, sjis_title.size()));
}

namespace {

int CALLBACK NoteFace(const LOGFONTW* /*font*/, const TEXTMETRICW* /*metric*/,
                      DWORD /*type*/, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // One reported font is proof enough; returning 0 ends the enumeration.
  return 0;
}

// Whether the system has the face `face` with Japanese characters.
bool HasJapaneseFace(const wchar_t* face) {
  LOGFONTW query{};
  query.lfCharSet = SHIFTJIS_CHARSET;
  // Copies at most 31 units, so the zeroed last one still ends the name.
  wcsncpy(query.lfFaceName, face, LF_FACESIZE - 1);
  HDC screen = GetDC(nullptr);
  bool found = false;
  EnumFontFamiliesExW(screen, &query, &NoteFace,
                      reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// "System" where it shows Japanese (a Japanese Windows), else the first
// Japanese face found: Windows' own, then the IPA and Noto faces that Wine
// takes from the host; else the font mapper's choice for Shift-JIS.
std::wstring ChooseFontFace() {
  for (const wchar_t* face :
       {L"System", L"MS UI Gothic", L"MS PGothic", L"Meiryo UI", L"IPAPGothic",
        L"IPAGothic", L"Noto Sans CJK JP", L"VL Gothic"}) {
    if (HasJapaneseFace(face)) return face;
  }
  return {};
}

int64_t Milliseconds(int64_t counts) {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<int64_t>(f.QuadPart);
  }();
  // Rounds down: at 10,000,000 counts a second, 35,000 counts give 3 ms.
  return counts * 1000 / frequency;
}

int64_t Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<int64_t>(now.QuadPart);
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) {
  title_ = TitleFromProgramFile(argc > 0 && argv[0] ? argv[0] : "");
  font_face_ = ChooseFontFace();
  font_ = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                      SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                      font_face_.c_str());
  RegisterWindowClasses();
  // From here on a new control finds this object and takes its font, so the font has to exist by
  // now.
  Application = this;
}

TApplication::~TApplication() {
  if (Application == this) Application = nullptr;
  if (font_ != nullptr) DeleteObject(static_cast<HFONT>(font_));
}

int TApplication::Run() {
  if (main_form_ == nullptr) return 0;
  main_form_->Show();
  running_ = true;
  quit_seen_ = false;
  MSG message;
  while (!quit_seen_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      quit_seen_ = true;
      quit_code_ = static_cast<int>(message.wParam);
      break;
    }
    // GetMessageW reports failure with -1; the loop ends and the exit code stays as it was.
    if (got < 0) break;
    Deliver(message);
    // Leaving the outermost handler draws already; this catches lines appended while a message was
    // handled outside any handler.
    if (handler_depth_ == 0) DrawPending();
  }
  running_ = false;
  return quit_code_;
}

void TApplication::Terminate(int code) {
  // A quit message posted with no loop running would wait in the queue and end the next Run at
  // once.
  if (running_) PostQuitMessage(code);
}

void TApplication::Deliver(MSG& message) {
  // Tab is consumed here, so the focused control never sees it. With Ctrl or Alt held, or in a
  // window whose root is no form, it is delivered like other keys.
  if (message.message == WM_KEYDOWN && message.wParam == VK_TAB &&
      (GetKeyState(VK_CONTROL) & 0x8000) == 0 &&
      (GetKeyState(VK_MENU) & 0x8000) == 0) {
    auto* form =
        dynamic_cast<TForm*>(TControl::FromHandle(GetAncestor(message.hwnd, GA_ROOT)));
    if (form != nullptr) {
      form->SelectNext((GetKeyState(VK_SHIFT) & 0x8000) != 0);
      return;
    }
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void TApplication::ProcessMessages() {
  RunMessageHook();
  MSG message;
  while (!quit_seen_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The loop of Run is to end: it sees the request when back there.
      quit_seen_ = true;
      quit_code_ = static_cast<int>(message.wParam);
      break;
    }
    Deliver(message);
  }
  DrawPending();
}

void TApplication::Yield() {
  RunMessageHook();
  const int64_t start = Now();
  if (since_yield_messages_ != 0 &&
      Milliseconds(start - since_yield_messages_) < yield_interval_ms_) {
    return;
  }
  ProcessMessages();
  const int64_t pass_ms = Milliseconds(Now() - start);
  // The pause is nine times what the pass cost, so that messages take about a tenth of the time: a
  // 2 ms pass gives 18 ms, one under 1 ms gives 4, one of 10 ms is held to 50.
  yield_interval_ms_ = std::clamp<int64_t>(9 * pass_ms, kYieldIntervalMs,
                                           kLongestYieldIntervalMs);
  since_yield_messages_ = Now();
}

void TApplication::DrawPending() { TMemo::FlushAll(); }

void TApplication::RunMessageHook() {
  if (!message_hook_ || in_message_hook_) return;
  in_message_hook_ = true;
  // Clears the flag even when the hook throws; otherwise the hook would never run again.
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
    // The handler is left before the box opens: the box runs a message loop of its own, and behind
    // it the log should already show its last lines.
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
  DrawPending();
  if (back_in_loop_.empty()) return;
  // The list is emptied before the actions run. An action may itself go through Guard, whose
  // leaving comes back here and must not find the same actions again.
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
  // The box disables its owner while open. This thread has no active window while another program
  // is in front, hence the main form as second choice.
  HWND owner = GetActiveWindow();
  if (owner == nullptr && main_form_ != nullptr) owner = main_form_->Handle();
  MessageBoxW(owner, WideOfSjis(text).c_str(), WideOfSjis(title).c_str(),
              MB_OK | MB_ICONSTOP);
}

}  // namespace dupereap::vcl
