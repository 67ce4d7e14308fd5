/*
 * Collects log lines and puts them into a multi-line edit in batches. PlainAppend counts a line,
 * stores it in lines_ and adds its UTF-16 form to waiting_; Flush later hands the collected text
 * to the edit in one insertion. The memos share one list of themselves, through which FlushAll
 * reaches them.
 */
#include "ui/vcl/memo.h"

#include <windows.h>
#undef Yield

#include <algorithm>

#include "dos/dos_error.h"
#include "text/translated_text.h"
#include "ui/vcl/win32_text.h"

namespace dupereap::vcl {

namespace {

constexpr size_t kLineBreakBytes = 2;  // CR LF

// Holds bare pointers to living memos: the constructor adds one, the destructor takes it out.
std::vector<TMemo*>& Memos() {
  static std::vector<TMemo*> memos;
  return memos;
}

}  // namespace

TMemo::TMemo(TWinControl* parent)
    : TWinControl(parent, L"EDIT",
                  ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                      ES_NOHIDESEL | WS_VSCROLL,
                  WS_EX_CLIENTEDGE) {
  SetTabStop(true);
  // The edit holds what the capacity allows, far beyond its default limit.
  SendMessageW(Handle(), EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
  Memos().push_back(this);
}

TMemo::~TMemo() {
  auto& memos = Memos();
  memos.erase(std::remove(memos.begin(), memos.end(), this), memos.end());
}

void TMemo::FlushAll() {
  for (TMemo* memo : Memos()) memo->Flush();
}

std::string TMemo::Line(int64_t index) const {
  if (index < 0 || index >= LineCount()) return {};
  Flush();
  return lines_[static_cast<size_t>(index)];
}

std::wstring TMemo::ShownText() const {
  Flush();
  const int n = GetWindowTextLengthW(Handle());
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(Handle(), text.data(), n + 1);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

void TMemo::Flush() const {
  if (waiting_.empty() || Handle() == nullptr) return;
  // Taken out before any message is sent, so a Flush entered meanwhile cannot insert the same text
  // twice.
  std::wstring text = std::move(waiting_);
  waiting_.clear();
  // At the end, as the user sees a log grow; the view follows the caret.
  const LRESULT end = SendMessageW(Handle(), WM_GETTEXTLENGTH, 0, 0);
  SendMessageW(Handle(), EM_SETSEL, static_cast<WPARAM>(end), end);
  SendMessageW(Handle(), EM_REPLACESEL, FALSE,
               reinterpret_cast<LPARAM>(text.c_str()));
}

void TMemo::Clear() {
  waiting_.clear();
  empty_text_ = true;
  SetWindowTextW(Handle(), L"");
  bytes_ = 0;
  lines_.clear();
  OnChange(this);
}

void TMemo::PlainAppend(const std::string& line) {
  const size_t needed = line.size() + kLineBreakBytes;
  // The first test matters when SetCapacity went below the bytes held, as the subtraction would
  // then wrap around. With capacity 10 and 6 held, a 2-byte line needs 4 and fits; a 3-byte line
  // needs 5 and is refused before anything changes.
  if (bytes_ > capacity_ || needed > capacity_ - bytes_) {
    throw Error(Tr("行を挿入できません"));
  }
  // The break goes in front of a line, not after it, so the edit shows no blank last line. The
  // flag, unlike waiting_, also remembers lines already flushed.
  if (!empty_text_) waiting_ += L"\r\n";
  waiting_ += WideOfSjis(line);
  empty_text_ = false;
  bytes_ += needed;
  lines_.push_back(line);
  OnChange(this);
}

// An exception from OnChange lands here too and empties the pane, although the line had gone in.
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
  auto font = reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0));
  LOGFONTW info{};
  if (font == nullptr || GetObjectW(font, sizeof info, &info) == 0) return -13;
  return info.lfHeight < 0 ? info.lfHeight : -info.lfHeight;
}

int TMemo::ClientHeight() const {
  RECT r{};
  GetClientRect(Handle(), &r);
  return r.bottom - r.top;
}

void TMemo::ShowVerticalScrollBar(bool shown) {
  // The rule asks after every line; only a change is passed on.
  if (VerticalScrollBarShown() == shown) return;
  ShowScrollBar(Handle(), SB_VERT, shown ? TRUE : FALSE);
}

// Reads the style bit that ShowScrollBar itself updates, so no separate flag has to be kept in
// step.
bool TMemo::VerticalScrollBarShown() const {
  return (GetWindowLongPtrW(Handle(), GWL_STYLE) & WS_VSCROLL) != 0;
}

}  // namespace dupereap::vcl
