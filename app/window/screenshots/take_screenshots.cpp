// Takes the README's screenshots of the real window on an X server (run it
// under xvfb-run): the folder pickers on folders with Japanese names, and
// the log of a finished run. Usage: dupereap_screenshots OUTPUT_FOLDER
// The window's language is the environment's, as the program's: under an
// English locale (LANG=en_US.UTF-8) the shots are named *-en.png. The
// offscreen platform (QT_QPA_PLATFORM=offscreen) takes them too.
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/window/form1.h"
#include "dos/posix/posix_file_services.h"
#include "text/message_language.h"
#include "ui/vcl/application.h"
#include "ui/vcl/form.h"

namespace fs = std::filesystem;
using dupereap::TForm1;

namespace {

void Write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// A photo folder, its backup with copies and one picture of its own, and a
// few other folders, all with Japanese names.
fs::path MakeDemoTree() {
  const fs::path root = fs::temp_directory_path() / "dupereap-demo";
  fs::remove_all(root);
  const fs::path photos = root / "写真";
  const fs::path backup = root / "写真の控え";
  for (int i = 1; i <= 4; ++i) {
    const std::string bytes =
        "photo " + std::to_string(i) + std::string(i * 700, '*');
    const std::string name = "旅行_0" + std::to_string(i) + ".JPG";
    Write(photos / name, bytes);
    Write(backup / "京都" / name, bytes);
  }
  Write(backup / "京都" / "夜景.JPG", "only here");
  fs::create_directories(root / "書類");
  fs::create_directories(root / "音楽");
  fs::create_directories(backup / "大阪");
  return root;
}

// Lets the window paint, then grabs its area of the screen.
void Grab(TForm1& form, const fs::path& file) {
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    QEventLoop wait;
    QTimer::singleShot(25, &wait, &QEventLoop::quit);
    wait.exec();
  }
  const QRect area = form.Widget()->frameGeometry();
  QScreen* screen = QApplication::primaryScreen();
  const QPixmap shot =
      screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  if (!shot.save(QString::fromStdString(file.string()))) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  dupereap::SetMessageLanguage(dupereap::LanguageOfEnvironment());
  const std::string suffix =
      dupereap::CurrentMessageLanguage() == dupereap::MessageLanguage::kEnglish
          ? "-en.png"
          : ".png";
  const fs::path out = fs::absolute(argv[1]);
  fs::create_directories(out);
  dupereap::vcl::TApplication application(argc, argv);
  const fs::path root = MakeDemoTree();
  auto files = dupereap::MakePosixFileServices(dupereap::DefaultDriveTable());
  const std::string dos_root = *files->DosPathOfHost(root.string());
  files->ChDir(dos_root);
  auto form = dupereap::vcl::CreateForm<TForm1>(*files);
  form->Show();

  const std::string photos = *files->DosPathOfHost((root / "写真").string());
  const std::string backup =
      *files->DosPathOfHost((root / "写真の控え").string());
  form->DirectoryListBox2.MoveTo(backup);
  Grab(*form, out / ("pickers" + suffix));

  form->DirectoryListBox1.MoveTo(photos);
  form->cbRmDir.SetChecked(true);
  static_cast<QPushButton*>(form->Button1.Widget())->click();
  Grab(*form, out / ("finished-run" + suffix));
  fs::remove_all(root);
  return 0;
}
