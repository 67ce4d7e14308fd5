// The standard controls over the system's own classes: push button and check
// box (BUTTON), group box (BUTTON's group box), panel (the layer's own
// window, with a raised one-pixel edge) and the single-line edit box (EDIT).
// Captions and texts are Shift-JIS. The API is the Qt layer's.
#pragma once

#include <cstddef>
#include <string>

#include "ui/vcl/controls.h"

namespace dupereap::vcl {

class TButton : public TWinControl {
 public:
  explicit TButton(TWinControl* parent);
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& sjis_caption);
  // Runs OnClick as a click by the user does.
  void Click();
  TNotifyEvent OnClick;

 protected:
  void Notified(unsigned code) override;

 private:
  std::string caption_;
};

class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TWinControl* parent);
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& sjis_caption);
  bool Checked() const;
  void SetChecked(bool checked);

 private:
  std::string caption_;
};

class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TWinControl* parent);
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& sjis_caption);

 protected:
  // The system's group box draws its frame and caption only.
  bool WndProc(TMessage& message) override;

 private:
  std::string caption_;
};

// A panel whose children sit inside its one-pixel edge.
class TPanel : public TWinControl {
 public:
  explicit TPanel(TWinControl* parent);
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& sjis_caption) { caption_ = sjis_caption; }
  TRect ClientRect() const override;

 protected:
  bool WndProc(TMessage& message) override;

 private:
  std::string caption_;
};

// The single-line edit box. Its text is Shift-JIS, read as at most 255
// bytes.
class TEdit : public TWinControl {
 public:
  static constexpr size_t kMaxTextBytes = 255;

  explicit TEdit(TWinControl* parent);
  std::string Text() const;
  // Replaces the text and runs OnChange once, unless the new text equals
  // the current one byte for byte, which does nothing.
  void SetText(const std::string& sjis_text);
  // Runs after every change of the text, by the user or by SetText.
  TNotifyEvent OnChange;

 protected:
  void Notified(unsigned code) override;
  bool OnWindowColour() const override { return true; }
  // The whole text is selected, so that typing replaces it.
  void FocusGained() override;

 private:
  std::string text_;
  bool setting_text_ = false;
};

}  // namespace dupereap::vcl
