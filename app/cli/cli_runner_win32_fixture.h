// Starts the built dupereap-cli.exe with CreateProcessW (cli_runner_fixture.h): its
// arguments quoted so that CommandLineToArgvW, which the tool parses its
// command line with, gives them back as they were; its standard output and
// error on pipes, each read on a thread of its own so that neither fills
// while the other is read.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/cli_runner_fixture.h"

namespace dupereap::cli::testing {

// Wine says who it is through an export of its ntdll that Windows lacks.
inline bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") !=
         nullptr;
}

// `err` without the lines Wine itself writes to a program's standard error
// whatever WINEDEBUG says ("wine: Read access denied for device
// L"\\??\\Z:\\", ..." when the drive on the Linux root is asked for its
// volume label): Windows writes none.
inline std::string WithoutWineMessages(const std::string& err) {
  std::string kept;
  size_t start = 0;
  while (start < err.size()) {
    size_t end = err.find('\n', start);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(start, 6, "wine: ") != 0) {
      kept.append(err, start, end - start);
    }
    start = end;
  }
  return kept;
}

inline std::wstring WideOf(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                    static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                      wide.data(), n);
  return wide;
}

// The tool's path as Windows names it. The build gives the path it wrote
// the .exe to: in a cross build a Linux path, which Wine shows on drive Z:
// (the Linux root). DUPEREAP_CLI_EXE, when set, names it outright.
inline std::wstring CliProgram() {
  if (const char* given = std::getenv("DUPEREAP_CLI_EXE");
      given != nullptr && *given != '\0') {
    return WideOf(given);
  }
  std::string path = DUPEREAP_CLI;
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return WideOf(path);
}

// `arg` as one argument of a command line, by the rules CommandLineToArgvW
// reads: quoted when it holds a blank or a quote or is empty; backslashes
// are literal except before a quote, where each is doubled.
inline std::wstring QuotedArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return arg;
  }
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote (or the closing one) every backslash is doubled.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// The program's own name is read to its closing quote, with no escapes.
inline std::wstring CommandLine(const std::wstring& program,
                                const std::vector<std::string>& args) {
  std::wstring line = L"\"" + program + L"\"";
  for (const std::string& arg : args) line += L" " + QuotedArgument(WideOf(arg));
  return line;
}

inline std::string ReadAll(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    text.append(buffer, n);
  }
  CloseHandle(pipe);
  return text;
}

// Runs the tool with `args`; `before_read` runs with the child's process
// handle and the read end of its standard output once it is started (and
// may close it, leaving null).
inline Outcome RunCli(const std::vector<std::string>& args,
                      const std::function<void(HANDLE, HANDLE&)>& before_read =
                          {},
                      const StdoutSetup& setup = {}) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out_read = nullptr, out_write = nullptr;
  HANDLE err_read = nullptr, err_write = nullptr;
  EXPECT_TRUE(CreatePipe(&out_read, &out_write, &inherited,
                         static_cast<DWORD>(setup.pipe_capacity)));
  EXPECT_TRUE(CreatePipe(&err_read, &err_write, &inherited, 0));
  // Only the tool's ends go to the tool: a read end it held would keep its
  // own pipe's reader alive.
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  if (setup.reader_gone) {
    CloseHandle(out_read);
    out_read = nullptr;
  }
  HANDLE out_file = nullptr;
  if (setup.path != nullptr) {
    out_file = CreateFileW(WideOf(setup.path).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(out_file, INVALID_HANDLE_VALUE) << setup.path;
  }
  HANDLE nothing_in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ,
                                  &inherited, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing_in;
  startup.hStdOutput = out_file != nullptr ? out_file : out_write;
  startup.hStdError = err_write;
  // The tool inherits this process's environment: the C locale's language
  // (the environment of other options is POSIX only).
  for (const char* name : kLocaleVariables) {
    SetEnvironmentVariableW(WideOf(name).c_str(), nullptr);
  }
  SetEnvironmentVariableW(L"LC_ALL", L"C");
  PROCESS_INFORMATION process{};
  std::wstring line = CommandLine(CliProgram(), args);
  const bool started =
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                     setup.own_console_group ? CREATE_NEW_PROCESS_GROUP : 0,
                     nullptr, nullptr, &startup, &process) != 0;
  EXPECT_TRUE(started) << "CreateProcessW failed: " << GetLastError();
  // The tool's ends are its own now: the pipes end when it does.
  CloseHandle(out_write);
  CloseHandle(err_write);
  CloseHandle(nothing_in);
  if (out_file != nullptr) CloseHandle(out_file);
  Outcome o;
  if (!started) {
    if (out_read != nullptr) CloseHandle(out_read);
    CloseHandle(err_read);
    return o;
  }
  CloseHandle(process.hThread);
  if (before_read && out_read != nullptr) before_read(process.hProcess, out_read);
  std::thread err_reader([&] { o.err = ReadAll(err_read); });
  if (out_read != nullptr) o.out = ReadAll(out_read);
  err_reader.join();
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  o.status = static_cast<int>(code);
  if (UnderWine()) o.err = WithoutWineMessages(o.err);
  o.lines = Lines(o.out);
  return o;
}

}  // namespace dupereap::cli::testing
