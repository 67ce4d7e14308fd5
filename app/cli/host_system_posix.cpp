#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "app/cli/host_system.h"
#include "dos/posix/freedesktop_trash.h"
#include "dos/posix/posix_file_services.h"

namespace dupereap::cli {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool ResolveHostFolder(const std::string& what, const std::string& given,
                       std::string& resolved, std::string& error) {
  char path[PATH_MAX];
  struct stat st {};
  if (realpath(given.c_str(), path) == nullptr || stat(path, &st) != 0) {
    error = what + " folder does not exist: " + given;
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = what + " is not a folder: " + given;
    return false;
  }
  resolved = path;
  return true;
}

std::unique_ptr<FileServices> MakeSystemFileServices() {
  return MakePosixFileServices(DefaultDriveTable());
}

std::unique_ptr<Wastebasket> MakeSystemTrash(const std::string& sweep_folder,
                                             std::string& error) {
  auto trash =
      std::make_unique<FreedesktopTrash>(TrashEnvironment::OfProcess());
  std::string why;
  if (!trash->TrashFor(sweep_folder, why)) {
    error = "--trash: no trash can take the files of SWEEP folder " +
            sweep_folder + ": " + why;
    return nullptr;
  }
  return trash;
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

void PrepareConsole() { std::signal(SIGPIPE, SIG_IGN); }

std::string ErrorText(int error_number) { return std::strerror(error_number); }

}  // namespace dupereap::cli
