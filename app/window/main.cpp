// dupereap: the window program. It keeps no settings; the window starts in
// its designed state every time. Its command line picks what the runs do
// with the duplicates (erase, as designed; --trash; --dry-run) and --jobs,
// as dupereap-cli's; --help and --version are answered without a display, as
// a desktop user expects of a program, and misuse is refused before the
// window opens.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/session/host_session.h"
#include "app/window/form1.h"
#include "app/window/window_arguments.h"
#include "app/window/window_session.h"
#include "text/cp932.h"
#include "text/message_language.h"
#include "ui/vcl/application.h"
#include "ui/vcl/form.h"

int main(int argc, char** argv) {
  // Before any text: --help's, the window's, its error boxes'.
  dupereap::SetMessageLanguage(dupereap::LanguageOfUser());
  std::string error;
  const std::optional<dupereap::WindowArguments> args =
      dupereap::ParseWindowArguments(
          std::vector<std::string>(argv, argv + argc), error);
  if (!args) {
    std::fprintf(stderr, "dupereap: %s\n\n%s", error.c_str(),
                 dupereap::WindowUsageText().c_str());
    return 2;
  }
  if (args->help) {
    std::fputs(dupereap::WindowUsageText().c_str(), stdout);
    return 0;
  }
  if (args->version) {
    std::printf("dupereap %s\n", DUPEREAP_VERSION);
    return 0;
  }
  // Opened first: an error message must convert even when no file
  // descriptor is left later.
  if (!dupereap::OpenCp932Conversions()) {
    std::fprintf(stderr, "dupereap: the CP932 conversion cannot be loaded\n");
    return 1;
  }
  // The toolkit sees its own options only; it keeps what it is given for
  // the whole session.
  std::vector<std::string> toolkit_arguments = args->toolkit_arguments;
  std::vector<char*> toolkit_argv;
  for (std::string& argument : toolkit_arguments) {
    toolkit_argv.push_back(argument.data());
  }
  toolkit_argv.push_back(nullptr);
  int toolkit_argc = static_cast<int>(toolkit_arguments.size());
  dupereap::vcl::TApplication application(toolkit_argc, toolkit_argv.data());
  // The system's own services on its own drives.
  dupereap::WindowSession session(*args);
  auto form = dupereap::vcl::CreateForm<dupereap::TForm1>(session.Files());
  session.Apply(*form);
  return application.Run();
}
