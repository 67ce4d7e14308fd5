// Starts the built dupereap-cli with fork and exec (cli_runner_fixture.h).
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/cli_runner_fixture.h"

namespace dupereap::cli::testing {

// Only a Windows build can run under Wine.
inline bool UnderWine() { return false; }

inline std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}

// In the started tool (after fork): the C locale's language.
inline void PinMessageLanguage() {
  for (const char* name : kLocaleVariables) unsetenv(name);
  setenv("LC_ALL", "C", 1);
}

// Runs the tool with `args`; `before_read` runs with the child's pid and
// the read end of its standard output once it is started (and may close it,
// leaving -1).
inline Outcome RunCli(const std::vector<std::string>& args,
               const std::function<void(pid_t, int&)>& before_read = {},
               const StdoutSetup& setup = {}) {
  int out_pipe[2], err_pipe[2];
  EXPECT_EQ(pipe(out_pipe), 0);
  EXPECT_EQ(pipe(err_pipe), 0);
  if (setup.pipe_capacity > 0) {
    EXPECT_EQ(fcntl(out_pipe[0], F_SETPIPE_SZ, setup.pipe_capacity),
              setup.pipe_capacity);
  }
  if (setup.reader_gone) {
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    if (setup.path != nullptr) {
      const int fd = open(setup.path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, out_pipe[1]);
    }
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    if (out_pipe[0] >= 0) close(out_pipe[0]);
    close(err_pipe[0]);
    if (setup.max_open_files > 0) {
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      const rlimit limit{static_cast<rlim_t>(setup.max_open_files),
                         static_cast<rlim_t>(setup.max_open_files)};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (setup.no_core_dump) {
      const rlimit none{0, 0};
      setrlimit(RLIMIT_CORE, &none);
    }
    if (setup.xdg_data_home != nullptr) {
      setenv("XDG_DATA_HOME", setup.xdg_data_home, 1);
    }
    // The designed Japanese log whatever the test's own locale (a
    // developer's may be English); a test asks for another in `environment`.
    PinMessageLanguage();
    for (const auto& [name, value] : setup.environment) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    if (setup.working_folder != nullptr && chdir(setup.working_folder) != 0) {
      _exit(126);
    }
    if (setup.user_id >= 0 &&
        (setgroups(0, nullptr) != 0 ||
         setgid(static_cast<gid_t>(setup.group_id)) != 0 ||
         setuid(static_cast<uid_t>(setup.user_id)) != 0)) {
      _exit(125);
    }
    std::vector<char*> argv;
    std::string program = DUPEREAP_CLI;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  int out = out_pipe[0];
  if (before_read && out >= 0) before_read(pid, out);
  Outcome o;
  std::thread err_reader([&] { o.err = ReadAll(err_pipe[0]); });
  if (out >= 0) o.out = ReadAll(out);
  err_reader.join();
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  o.status =
      WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  o.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  o.lines = Lines(o.out);
  return o;
}

}  // namespace dupereap::cli::testing
