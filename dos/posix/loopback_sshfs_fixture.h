// A folder of this machine shown again through sshfs over loopback, for
// tests as root: an sshd of the test's own (its own config, host key and
// authorized key, all in a temporary folder, listening on 127.0.0.1 only)
// and sshfs mounts of local folders through it. The machine's own sshd and
// its configuration are never touched: this sshd runs in a mount namespace
// of its own with a fresh /run (it wants /run/sshd), so nothing is left
// outside the temporary folder. Everything is unmounted, stopped and
// removed when the object goes away.
//
//   LoopbackSshfs sshfs;
//   if (!sshfs.Start()) GTEST_SKIP() << sshfs.WhyNot();
//   sshfs.Mount("/tmp/x/real", "/tmp/x/view", "dir_cache=no");
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace dupereap::testing {

class LoopbackSshfs {
 public:
  LoopbackSshfs() = default;
  LoopbackSshfs(const LoopbackSshfs&) = delete;
  LoopbackSshfs& operator=(const LoopbackSshfs&) = delete;
  ~LoopbackSshfs() { Stop(); }

  // Starts the sshd. False, with the reason in WhyNot(), where it cannot
  // run here (not root, no FUSE, a program missing, sshd would not start).
  bool Start() {
    if (geteuid() != 0) return Fail("needs root (sshd of its own, mounts)");
    if (access("/dev/fuse", R_OK | W_OK) != 0) return Fail("no /dev/fuse");
    for (const char* program : {"sshfs", "fusermount", "ssh-keygen", "unshare"}) {
      if (!Succeeds(std::string("command -v ") + program)) {
        return Fail(std::string(program) + " is not installed");
      }
    }
    if (access(kSshd, X_OK) != 0) return Fail("sshd is not installed");
    char tmpl[] = "/tmp/dupereap-sshfs-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return Fail("no temporary folder");
    top_ = tmpl;
    const std::string top = top_.string();
    if (!Succeeds("ssh-keygen -q -t ed25519 -N '' -f " + Quoted(top + "/host_key")) ||
        !Succeeds("ssh-keygen -q -t ed25519 -N '' -f " + Quoted(top + "/user_key"))) {
      return Fail("ssh-keygen failed");
    }
    std::filesystem::copy_file(top_ / "user_key.pub", top_ / "authorized_keys");
    for (int attempt = 0; attempt < 3 && sshd_ < 0; ++attempt) {
      port_ = FreeLoopbackPort();
      if (port_ == 0) continue;
      WriteConfig();
      sshd_ = fork();
      if (sshd_ == 0) {
        const std::string run =
            "mount -t tmpfs -o size=1m,mode=755 dupereap-sshd /run && "
            "mkdir -m 755 /run/sshd && exec " + std::string(kSshd) + " -D -f " +
            Quoted(top + "/sshd_config") + " -E " + Quoted(top + "/sshd.log");
        execlp("unshare", "unshare", "--mount", "--propagation", "private",
               "sh", "-c", run.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      if (!AwaitListening()) StopSshd();
    }
    if (sshd_ < 0) return Fail("sshd did not start on 127.0.0.1 (" + Log() + ")");
    return true;
  }

  // Mounts `folder` of this machine at `mount_point` through the sshd, with
  // sshfs's own options `options` (comma separated, may be empty) besides
  // those that pick the key. False where sshfs fails.
  bool Mount(const std::string& folder, const std::string& mount_point,
             const std::string& options = "") {
    const std::string top = top_.string();
    std::string o = "IdentityFile=" + top + "/user_key" +
                    ",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null"
                    ",BatchMode=yes,LogLevel=ERROR,port=" + std::to_string(port_);
    if (!options.empty()) o += "," + options;
    if (!Succeeds("sshfs -F /dev/null -o " + Quoted(o) + " " +
                  Quoted("root@127.0.0.1:" + folder) + " " + Quoted(mount_point))) {
      return Fail("sshfs could not mount " + folder);
    }
    mounts_.push_back(mount_point);
    return true;
  }

  // Unmounts one of its mounts (sshfs ends with it).
  void Unmount(const std::string& mount_point) {
    if (!Succeeds("fusermount -u " + Quoted(mount_point))) {
      umount2(mount_point.c_str(), MNT_DETACH);
    }
    std::erase(mounts_, mount_point);
  }

  void Stop() {
    while (!mounts_.empty()) Unmount(mounts_.back());
    StopSshd();
    if (!top_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(top_, ec);
      top_.clear();
    }
  }

  const std::string& WhyNot() const { return why_not_; }

 private:
  static constexpr const char* kSshd = "/usr/sbin/sshd";

  static std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }
  static bool Succeeds(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }
  bool Fail(std::string why) {
    why_not_ = std::move(why);
    return false;
  }
  std::string Log() const {
    std::ifstream in(top_ / "sshd.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A port of 127.0.0.1 free just now (the kernel's pick); another program
  // may take it before sshd does, hence the attempts above.
  static int FreeLoopbackPort() {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      port = ntohs(a.sin_port);
    }
    close(s);
    return port;
  }

  // Root by key only, the key and everything else in the temporary folder.
  void WriteConfig() {
    const std::string top = top_.string();
    std::ofstream(top_ / "sshd_config")
        << "ListenAddress 127.0.0.1\n"
        << "Port " << port_ << "\n"
        << "HostKey " << top << "/host_key\n"
        << "PidFile " << top << "/sshd.pid\n"
        << "AuthorizedKeysFile " << top << "/authorized_keys\n"
        << "PermitRootLogin prohibit-password\n"
        << "PubkeyAuthentication yes\n"
        << "PasswordAuthentication no\n"
        << "KbdInteractiveAuthentication no\n"
        << "UsePAM no\n"
        << "StrictModes no\n"
        << "Subsystem sftp internal-sftp\n";
  }

  // Until the sshd accepts a connection on its port, or has ended.
  bool AwaitListening() {
    for (int i = 0; i < 200; ++i) {
      int status = 0;
      if (waitpid(sshd_, &status, WNOHANG) == sshd_) {
        sshd_ = -1;
        return false;
      }
      const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(port_));
      const bool up = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
      close(s);
      if (up) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  void StopSshd() {
    if (sshd_ <= 0) return;
    kill(sshd_, SIGTERM);
    int status = 0;
    waitpid(sshd_, &status, 0);
    sshd_ = -1;
  }

  std::filesystem::path top_;
  std::string why_not_;
  int port_ = 0;
  pid_t sshd_ = -1;
  std::vector<std::string> mounts_;
};

}  // namespace dupereap::testing
