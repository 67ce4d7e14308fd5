// dupereap: the window program. It keeps no settings; the window starts in
// its designed state every time. Of the command line it reads only --help
// and --version, answered without a display, as a desktop user expects of a
// program; any other argument is refused before the window opens.
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/window/form1.h"
#include "text/cp932.h"
#include "text/message_language.h"
#include "text/translated_text.h"
#ifdef _WIN32
#include "dos/win32/win32_file_services.h"
#else
#include "dos/posix/posix_file_services.h"
#endif
#include "ui/vcl/application.h"
#include "ui/vcl/form.h"

namespace {

// The file services on the system's own drives: on Windows its drive
// letters, elsewhere the host root as c:.
std::unique_ptr<dupereap::FileServices> MakeSystemFileServices() {
#ifdef _WIN32
  return dupereap::MakeWin32FileServices(dupereap::SystemDriveTable());
#else
  return dupereap::MakePosixFileServices(dupereap::DefaultDriveTable());
#endif
}

// In English under an English locale (po/en.po), without the Japanese
// captions.
constexpr const char kUsage[] = N_(
    "Usage: dupereap [--help | --version]\n"
    "Opens the DUPEREAP window: pick a reference folder (比較元) and a sweep\n"
    "folder (削除対象); 開始 erases every file of the sweep folder whose bytes\n"
    "equal a file of the reference folder at another path, and logs each\n"
    "step. The same sweep runs headless with dupereap-cli.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "See dupereap(1) and dupereap-cli(1).\n");

}  // namespace

int main(int argc, char** argv) {
  // Before any text: --help's, the window's, its error boxes'.
  dupereap::SetMessageLanguage(dupereap::LanguageOfEnvironment());
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(dupereap::TrUtf8(kUsage).c_str(), stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("dupereap %s\n", DUPEREAP_VERSION);
      return 0;
    }
    // Qt's own options (-platform, -style, ...) pass on to the application.
    if (argv[i][0] == '-' && argv[i][1] == '-') {
      std::fprintf(stderr,
                   "dupereap: unknown option %s\n"
                   "Try 'dupereap --help' for more information.\n",
                   argv[i]);
      return 2;
    }
  }
  // Opened first: an error message must convert even when no file
  // descriptor is left later.
  if (!dupereap::OpenCp932Conversions()) {
    std::fprintf(stderr, "dupereap: the CP932 conversion cannot be loaded\n");
    return 1;
  }
  dupereap::vcl::TApplication application(argc, argv);
  auto files = MakeSystemFileServices();
  auto form = dupereap::vcl::CreateForm<dupereap::TForm1>(*files);
  return application.Run();
}
