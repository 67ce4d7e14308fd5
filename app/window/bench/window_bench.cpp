// window_bench: the window's run on a benchmark tree, started as its user
// starts it: the real Form1 shown, the two folder lists moved to the tree's
// folders, the space bar pressed on the focused 開始 button. Prints the wall
// seconds from the press to the end of the run (the click handler back,
// the log's last line 終了しました, the button reading 開始 again), and the
// processor seconds of the program in that time (all its threads).
//   window_bench REF SWEEP     (host folders; run it on an X server, e.g.
//                               under xvfb-run, or with
//                               QT_QPA_PLATFORM=offscreen)
// Exit status 1 when the run did not end normally.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "app/window/form1.h"
#include "dos/posix/posix_file_services.h"
#include "text/cp932.h"
#include "ui/vcl/application.h"
#include "ui/vcl/form.h"

namespace {

// Lets the window map, paint and settle, as a user's window has before the
// press.
void Settle() {
  for (int i = 0; i < 10; ++i) {
    QApplication::processEvents();
    QEventLoop wait;
    QTimer::singleShot(20, &wait, &QEventLoop::quit);
    wait.exec();
  }
}

std::string DosFolder(dupereap::FileServices& files, const char* host) {
  const std::string absolute =
      std::filesystem::weakly_canonical(std::filesystem::absolute(host));
  const std::optional<std::string> dos = files.DosPathOfHost(absolute);
  if (!dos) {
    std::fprintf(stderr, "window_bench: %s has no DOS form\n", host);
    std::exit(2);
  }
  return *dos;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_bench REF SWEEP\n");
    return 2;
  }
  if (!dupereap::OpenCp932Conversions()) {
    std::fprintf(stderr, "window_bench: the CP932 conversion cannot be loaded\n");
    return 2;
  }
  dupereap::vcl::TApplication application(argc, argv);
  bool error_box = false;
  application.SetErrorBoxHook(
      [&](const std::string&, const std::string& text) {
        std::fprintf(stderr, "window_bench: error box: %s\n",
                     dupereap::ToUtf8ForDisplay(text).c_str());
        error_box = true;
      });
  auto files = dupereap::MakePosixFileServices(dupereap::DefaultDriveTable());
  const std::string ref = DosFolder(*files, argv[1]);
  const std::string sweep = DosFolder(*files, argv[2]);
  auto form = dupereap::vcl::CreateForm<dupereap::TForm1>(*files);
  form->Show();
  Settle();
  form->DirectoryListBox1.MoveTo(ref);
  form->DirectoryListBox2.MoveTo(sweep);
  auto* button = static_cast<QPushButton*>(form->Button1.Widget());
  button->setFocus(Qt::TabFocusReason);
  Settle();

  // Connected after the form's own handler: runs once the run has returned.
  QElapsedTimer clock;
  double seconds = -1;
  std::clock_t cpu_start = 0;
  double cpu_seconds = -1;
  QObject::connect(button, &QPushButton::clicked, [&] {
    seconds = clock.nsecsElapsed() / 1e9;
    cpu_seconds = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    QApplication::exit(0);
  });
  clock.start();
  cpu_start = std::clock();
  QApplication::postEvent(
      button, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier,
                            QStringLiteral(" ")));
  QApplication::postEvent(
      button, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier,
                            QStringLiteral(" ")));
  QApplication::exec();

  const int64_t lines = form->Memo1.LineCount();
  const bool ended =
      !error_box && lines > 0 &&
      form->Memo1.Line(lines - 1) == dupereap::Sjis("終了しました") &&
      form->Button1.Caption() == dupereap::Sjis("開始");
  std::printf("window %.3f s, %.3f s processor, %lld log lines%s\n",
              seconds, cpu_seconds, static_cast<long long>(lines),
              ended ? "" : ", run broken off");
  return ended ? 0 : 1;
}
