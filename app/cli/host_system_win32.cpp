#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <cstring>

#include "app/cli/host_system.h"

namespace dupereap::cli {

namespace {

std::string Utf8Of(const std::wstring& wide) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(),
                              static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                      out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring WideOf(const std::string& utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                              static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                      out.data(), n);
  return out;
}

}  // namespace

// The arguments as the user typed them, from the wide command line: the
// narrow argv holds them in the system's ANSI code page, where a name of
// another script would already be lost.
std::vector<std::string> CommandLineArguments(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(Utf8Of(wide[i]));
  LocalFree(wide);
  return args;
}

bool ResolveHostFolder(const std::string& what, const std::string& given,
                       std::string& resolved, std::string& error) {
  const std::wstring path = WideOf(given);
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  std::wstring full(n, L'\0');
  if (n == 0 || path.empty() ||
      (n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr)) == 0) {
    error = what + " folder does not exist: " + given;
    return false;
  }
  full.resize(n);
  const DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = what + " folder does not exist: " + given;
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    error = what + " is not a folder: " + given;
    return false;
  }
  resolved = Utf8Of(full);
  return true;
}

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

void PrepareConsole() {
  // The tool writes UTF-8, as on every system; a console window shows it
  // as such. Output to a file or a pipe is the same bytes as elsewhere.
  SetConsoleOutputCP(CP_UTF8);
  // The C library's text mode would write each line end as CR LF: the log
  // is the same bytes here as on every other system.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::string ErrorText(int error_number) { return std::strerror(error_number); }

int StreamWriteErrno(int error_number) {
  // The C library has no errno for a pipe whose reader has gone
  // (ERROR_NO_DATA) and says EINVAL: it is the broken pipe of every system.
  if (error_number == EINVAL &&
      (_doserrno == ERROR_NO_DATA || _doserrno == ERROR_BROKEN_PIPE)) {
    return EPIPE;
  }
  return error_number;
}

bool HostNamesHoldBackslash() { return false; }

}  // namespace dupereap::cli
