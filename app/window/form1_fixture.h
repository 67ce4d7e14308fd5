// A real Form1 on temporary drives, shown on the offscreen platform, with the
// error box intercepted.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window/form1.h"
#include "dos/testing/temp_drives.h"
#include "text/message_language.h"
#include "ui/vcl/application.h"
#include "ui/vcl/form.h"

namespace dupereap::testing {

struct ErrorBox {
  std::string title;
  std::string text;
};

class Form1Test : public ::testing::Test {
 protected:
  // The designed Japanese texts, whatever the test's own locale (the
  // window's program sets the language from its environment, the tests
  // here); a test of another language sets it before Start.
  Form1Test() { SetMessageLanguage(MessageLanguage::kJapanese); }
  ~Form1Test() override {
    SetMessageLanguage(MessageLanguage::kJapanese);
    vcl::Application->SetErrorBoxHook(nullptr);
    vcl::Application->SetMessageHook(nullptr);
    form.reset();
  }

  // Creates the window with `start` (a DOS path) as the process's current
  // directory, as the program started there.
  void Start(const std::string& start = "c:\\") {
    files = drives.MakeServices();
    files->ChDir(start);
    vcl::Application->SetErrorBoxHook(
        [this](const std::string& title, const std::string& text) {
          boxes.push_back({title, text});
        });
    form = vcl::CreateForm<TForm1>(*files);
  }
  void Show() {
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
  }

  void Click(vcl::TWinControl& control) {
    QTest::mouseClick(control.Widget(), Qt::LeftButton);
  }

  // Runs `action` at the yields of a run: at each, `when` is asked first.
  void AtYield(std::function<bool()> when, std::function<void()> action) {
    vcl::Application->SetMessageHook([when, action, done = false]() mutable {
      if (!done && when()) {
        done = true;
        action();
      }
    });
  }

  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    for (int64_t i = 0; i < form->Memo1.LineCount(); ++i) {
      lines.push_back(form->Memo1.Line(i));
    }
    return lines;
  }
  bool LogHas(const std::string& line) const {
    const auto lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  TempDrives drives;
  std::unique_ptr<FileServices> files;
  std::unique_ptr<TForm1> form;
  std::vector<ErrorBox> boxes;
};

}  // namespace dupereap::testing
