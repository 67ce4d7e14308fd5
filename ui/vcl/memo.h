// The multi-line edit used as the run log: lines are only appended, the
// whole text is only ever emptied. Its capacity is the number of Shift-JIS
// bytes it holds, each line counted with its line break (CR LF).
//
// The counts, the capacity rule and the change event follow every line at
// once; the lines reach the edit in batches at screen rate (a run appends
// thousands a second), and always before anything reads them (Line, the
// user's keys and mouse in the pane) or the application returns to its
// message loop.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <cstddef>
#include <string>

#include "ui/vcl/controls.h"
#include "ui/vcl/screen_rate_drawing.h"

namespace dupereap::vcl {

class TMemo : public TWinControl {
 public:
  // Generous, so that the log of a run over a large tree survives.
  static constexpr size_t kDefaultCapacity = size_t{64} << 20;

  explicit TMemo(TWinControl* parent);

  size_t Capacity() const { return capacity_; }
  void SetCapacity(size_t bytes) { capacity_ = bytes; }
  // Bytes held, line breaks included.
  size_t TextBytes() const { return bytes_; }

  // Lines appended since the log was last emptied.
  int64_t LineCount() const { return line_count_; }
  // The lines, for reading (tests, screenshots); puts the waiting lines
  // into the edit first.
  std::string Line(int64_t index) const;

  // Puts the lines appended and not yet drawn into the edit.
  void Flush() const;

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

 private:
  QPlainTextEdit* Edit() const {
    return static_cast<QPlainTextEdit*>(Widget());
  }
  size_t capacity_ = kDefaultCapacity;
  size_t bytes_ = 0;
  int64_t line_count_ = 0;
  // The text the waiting lines add at the end of the edit's document, line
  // breaks included, exactly as one append per line would have added it.
  mutable QString waiting_;
  // Whether the document, with the waiting lines, holds no character: an
  // append to an empty document adds no line break before its line.
  bool empty_document_ = true;
  mutable ScreenRateDrawing drawing_;
};

}  // namespace dupereap::vcl
