// dupereap: the window program. It reads no command line and keeps no
// settings; the window starts in its designed state every time.
#include <cstdio>

#include "app/window/form1.h"
#include "text/cp932.h"
#include "dos/posix/posix_file_services.h"
#include "ui/vcl/application.h"
#include "ui/vcl/form.h"

int main(int argc, char** argv) {
  // Opened first: an error message must convert even when no file
  // descriptor is left later.
  if (!dupereap::OpenCp932Conversions()) {
    std::fprintf(stderr, "dupereap: the CP932 conversion cannot be loaded\n");
    return 1;
  }
  dupereap::vcl::TApplication application(argc, argv);
  auto files = dupereap::MakePosixFileServices(dupereap::DefaultDriveTable());
  auto form = dupereap::vcl::CreateForm<dupereap::TForm1>(*files);
  return application.Run();
}
