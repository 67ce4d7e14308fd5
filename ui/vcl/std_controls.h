// The standard controls: push button, check box, group box, panel and the
// single-line edit box. Captions and texts are Shift-JIS.
#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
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

 private:
  QLineEdit* Line() const { return static_cast<QLineEdit*>(Widget()); }
  std::string text_;
};

}  // namespace dupereap::vcl
