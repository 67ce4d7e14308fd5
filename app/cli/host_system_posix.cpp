#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "app/cli/host_system.h"
#include "dos/posix/host/host_at.h"
#include "dos/posix/view/folder_listing.h"

namespace dupereap::cli {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

namespace {

// realpath, also for a path of PATH_MAX bytes or more, which realpath
// refuses: the longest run of its leading names that fits is resolved by
// realpath, and each name after it must be a folder that is no link (a
// link or a ".." there would take reading links past PATH_MAX; they are
// refused). Empty when it cannot be resolved.
std::string RealHostPath(const std::string& given) {
  char path[PATH_MAX];
  if (realpath(given.c_str(), path) != nullptr) return path;
  if (errno != ENAMETOOLONG || given.size() < PATH_MAX) return "";
  const size_t cut = given.rfind('/', PATH_MAX - 1);
  if (cut == std::string::npos || cut == 0 ||
      realpath(given.substr(0, cut).c_str(), path) == nullptr) {
    return "";
  }
  std::string real = path;
  for (size_t at = cut + 1; at < given.size();) {
    size_t end = given.find('/', at);
    if (end == std::string::npos) end = given.size();
    const std::string name = given.substr(at, end - at);
    at = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") return "";
    const std::string next = dupereap::JoinHostPath(real, name);
    const dupereap::HostAt host(next);
    struct stat st {};
    if (!host.Ok() ||
        fstatat(host.Dir(), host.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(st.st_mode)) {
      return "";
    }
    real = next;
  }
  return real;
}

}  // namespace

bool ResolveHostFolder(const std::string& what, const std::string& given,
                       std::string& resolved, std::string& error) {
  const std::string path = RealHostPath(given);
  struct stat st {};
  const dupereap::HostAt host(path);
  if (path.empty() || !host.Ok() ||
      fstatat(host.Dir(), host.Name(), &st, 0) != 0) {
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

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

void PrepareConsole() { std::signal(SIGPIPE, SIG_IGN); }

std::string ErrorText(int error_number) { return std::strerror(error_number); }

int StreamWriteErrno(int error_number) { return error_number; }

bool HostNamesHoldBackslash() { return true; }

}  // namespace dupereap::cli
