// The multi-line edit used as the run log, over the system's multi-line
// EDIT (read-only, vertical scroll bar, no word wrap): lines are only
// appended, the whole text is only ever emptied. Its capacity is the number
// of Shift-JIS bytes it holds, each line counted with its line break (CR LF).
//
// The counts, the capacity rule and the change event follow every line at
// once; the lines reach the edit in batches, at every pass over the message
// queue (a run appends thousands a second), and always before anything
// reads them (Line) or the application returns to its message loop. The API
// is the Qt layer's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/vcl/controls.h"

namespace dupereap::vcl {

class TMemo : public TWinControl {
 public:
  // Generous, so that the log of a run over a large tree survives.
  static constexpr size_t kDefaultCapacity = size_t{64} << 20;

  explicit TMemo(TWinControl* parent);
  ~TMemo() override;

  size_t Capacity() const { return capacity_; }
  void SetCapacity(size_t bytes) { capacity_ = bytes; }
  // Bytes held, line breaks included.
  size_t TextBytes() const { return bytes_; }

  // Lines appended since the log was last emptied.
  int64_t LineCount() const { return static_cast<int64_t>(lines_.size()); }
  // The lines, for reading (tests).
  std::string Line(int64_t index) const;
  // The edit's own text, the waiting lines put in first (UTF-16).
  std::wstring ShownText() const;

  // Puts the lines appended and not yet shown into the edit.
  void Flush() const;
  // Flushes every log pane of the program.
  static void FlushAll();

  // Empties the pane (the only text it is ever set to) and runs OnChange.
  void Clear();

  // The plain append raises Error("行を挿入できません") when the pane
  // cannot take the line with its break, the guarded one empties the pane
  // instead. Both run OnChange after a line went in.
  void PlainAppend(const std::string& line);
  void GuardedAppend(const std::string& line);

  // Font height in pixels, as stored: negative for a character height.
  int FontHeight() const;
  // Height of the area inside the pane's frame.
  int ClientHeight() const;

  // Shows or hides the vertical scroll bar (the ShowScrollBar call).
  void ShowVerticalScrollBar(bool shown);
  bool VerticalScrollBarShown() const;

  TNotifyEvent OnChange;

 protected:
  // Read-only, yet on the window colour, as a log to read.
  bool OnWindowColour() const override { return true; }

 private:
  size_t capacity_ = kDefaultCapacity;
  size_t bytes_ = 0;
  std::vector<std::string> lines_;
  // What the waiting lines add at the end of the edit's text, line breaks
  // included.
  mutable std::wstring waiting_;
  bool empty_text_ = true;
};

}  // namespace dupereap::vcl
