// dupereap: the window program. It reads no command line and keeps no
// settings; the window starts in its designed state every time.
#include "app/window/form1.h"
#include "platform/posix_file_services.h"
#include "platform/vcl/application.h"
#include "platform/vcl/form.h"

int main(int argc, char** argv) {
  dupereap::vcl::TApplication application(argc, argv);
  auto files = dupereap::MakePosixFileServices(dupereap::DefaultDriveTable());
  auto form = dupereap::vcl::CreateForm<dupereap::TForm1>(*files);
  return application.Run();
}
