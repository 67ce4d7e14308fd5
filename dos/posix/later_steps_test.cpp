// The steps after the checked erasure's first look act through the folder
// it opened and proved the one listed, never through its path again: a
// folder of the sweep file's path swapped for a link (to a folder outside
// the sweep, or into the reference) at any step moves, erases and trashes
// nothing but the compared file, and the trash records where that file
// really was. The same for the removal of a folder. The swaps are made at
// each step through the erasure's table of system calls, and by a second
// thread that races them, told of the erasure's moves by inotify.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "dos/posix/freedesktop_trash.h"
#include "dos/posix/host/erasure_temp_name.h"
#include "dos/posix/host/host_erasure_calls_for_test.h"
#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

namespace fs = std::filesystem;
using testing::IOErrorCodeOf;
using testing::TempDrives;

std::string Content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string LastName(const char* path) {
  std::string_view name(path);
  if (const size_t slash = name.rfind('/'); slash != name.npos) {
    name.remove_prefix(slash + 1);
  }
  return std::string(name);
}

bool IsTemp(const char* path) {
  const std::string name = LastName(path);
  return ParseErasureTempName(name).has_value() ||
         IsErasureTempFolderName(name);
}

// Where the swap is made: just before the step's system call.
enum class SwapAt {
  kOpenFolder,  // the open of the file's folder
  kMoveAside,   // the rename to the temporary name
  kLookAtKept,  // the look at the reference file, afresh
  kUnlink,      // the unlink of the temporary name
  kMoveBack,    // the rename back (before the trash takes the file)
};

// The swap: the folder `sub` renamed to `aside`, a link to `target` in its
// place. Plain globals, as the swapped calls are captureless; one thread.
struct Swap {
  SwapAt at = SwapAt::kOpenFolder;
  std::string sub, aside, target;
  bool armed = false;
  bool done = false;
} swap_plan;

void SwapNow() {
  if (!swap_plan.armed || swap_plan.done) return;
  swap_plan.done = true;
  ASSERT_EQ(rename(swap_plan.sub.c_str(), swap_plan.aside.c_str()), 0);
  ASSERT_EQ(symlink(swap_plan.target.c_str(), swap_plan.sub.c_str()), 0);
}

int SwappingOpenat(int dir, const char* name, int flags) {
  if (swap_plan.at == SwapAt::kOpenFolder && (flags & O_DIRECTORY) != 0) {
    SwapNow();
  }
  return kRealHostErasureCalls.openat(dir, name, flags);
}

int SwappingRenameat2(int from_dir, const char* from, int to_dir,
                      const char* to, unsigned flags) {
  if (swap_plan.at == SwapAt::kMoveAside && IsTemp(to)) SwapNow();
  if (swap_plan.at == SwapAt::kMoveBack && IsTemp(from) && !IsTemp(to)) {
    SwapNow();
  }
  return kRealHostErasureCalls.renameat2(from_dir, from, to_dir, to, flags);
}

int SwappingStatx(int dir, const char* name, int flags, unsigned mask,
                  struct ::statx* x) {
  if (swap_plan.at == SwapAt::kLookAtKept &&
      std::string_view(name).find("/ref/") != std::string_view::npos) {
    SwapNow();
  }
  return kRealHostErasureCalls.statx(dir, name, flags, mask, x);
}

int SwappingUnlinkat(int dir, const char* name, int flags) {
  if (swap_plan.at == SwapAt::kUnlink && IsTemp(name)) SwapNow();
  return kRealHostErasureCalls.unlinkat(dir, name, flags);
}

// A sweep file sw/sub/X0 and its reference ref/X0, stamped an hour back;
// outside/sub/X0 is a file of no side's, which a swap of sw/sub for a link
// to outside/sub puts under the sweep file's path (as a swap for a link
// to ref puts the reference there).
class LaterStepsTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  // A new drive with the files of the fixture, for each case.
  void Fresh() {
    drives_ = std::make_unique<TempDrives>("c");
    TempDrives& drives = *drives_;
    drives.WriteFile('c', "ref/X0", "same");
    drives.WriteFile('c', "sw/sub/X0", "same");
    drives.WriteFile('c', "outside/sub/X0", "outside's own");
    drives.MakeFolder('c', "home");
    for (const char* rel : {"ref/X0", "sw/sub/X0"}) {
      struct timespec t[2];
      clock_gettime(CLOCK_REALTIME, &t[0]);
      t[0].tv_sec -= 3600;
      t[1] = t[0];
      utimensat(AT_FDCWD, Host(rel).c_str(), t, 0);
    }
    sweep_inode = InodeOf(Host("sw/sub/X0"));
    ref_inode = InodeOf(Host("ref/X0"));
    outside_inode = InodeOf(Host("outside/sub/X0"));
    swap_plan = Swap{};
  }

  TempDrives& drives() { return *drives_; }
  std::string Host(const char* rel) const {
    return drives_->HostPath('c', rel);
  }
  TrashEnvironment Environment() const {
    return TrashEnvironment{Host("home"), Host("home/data"), getuid()};
  }
  std::string TrashFiles() const { return Host("home/data/Trash/files"); }

  // The inodes of every plain file under `folder`, by path.
  static std::map<std::string, ino_t> FilesUnder(const std::string& folder) {
    std::map<std::string, ino_t> found;
    if (!fs::exists(folder)) return found;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      if (e.is_regular_file() && !e.is_symlink()) {
        found[e.path().string()] = InodeOf(e.path().string());
      }
    }
    return found;
  }

  // Nothing outside the sweep was moved or changed, and the compared file
  // is where the outcome `code` says: in the trash or gone when erased,
  // in the sweep (the real folder, now `aside`) otherwise.
  void ExpectNothingOutsideTheSweepMoved(int code, bool trash) {
    EXPECT_EQ(InodeOf(Host("outside/sub/X0")), outside_inode);
    EXPECT_EQ(Content(Host("outside/sub/X0")), "outside's own");
    EXPECT_EQ(InodeOf(Host("ref/X0")), ref_inode);
    EXPECT_EQ(Content(Host("ref/X0")), "same");
    const std::map<std::string, ino_t> in_trash = FilesUnder(TrashFiles());
    for (const auto& [path, inode] : in_trash) {
      EXPECT_EQ(inode, sweep_inode) << "another file in the trash: " << path;
    }
    const std::map<std::string, ino_t> in_sweep =
        FilesUnder(swap_plan.done ? swap_plan.aside : Host("sw/sub"));
    if (code == 0) {
      EXPECT_TRUE(in_sweep.empty());
      EXPECT_EQ(in_trash.size(), trash ? 1u : 0u);
      return;
    }
    EXPECT_TRUE(in_trash.empty());
    ASSERT_EQ(in_sweep.size(), 1u);  // not lost: still in its folder
    EXPECT_EQ(in_sweep.begin()->second, sweep_inode);
  }

  std::unique_ptr<TempDrives> drives_;
  ino_t sweep_inode = 0, ref_inode = 0, outside_inode = 0;
};

TEST_F(LaterStepsTest, AFolderSwappedForALinkAtAnyStepIsNeverFollowed) {
  struct Case {
    const char* what;
    SwapAt at;
    bool trash;
  };
  const Case cases[] = {
      {"open of its folder", SwapAt::kOpenFolder, false},
      {"open of its folder, trash", SwapAt::kOpenFolder, true},
      {"move aside", SwapAt::kMoveAside, false},
      {"move aside, trash", SwapAt::kMoveAside, true},
      {"look at the reference", SwapAt::kLookAtKept, false},
      {"look at the reference, trash", SwapAt::kLookAtKept, true},
      {"unlink", SwapAt::kUnlink, false},
      {"move back before the trash", SwapAt::kMoveBack, true},
  };
  for (const char* target : {"outside/sub", "ref"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", a link to " + target);
      Fresh();
      std::unique_ptr<FileServices> files = drives().MakeServices();
      FreedesktopTrash trash(Environment());
      if (c.trash) files->SetWastebasket(&trash);
      const std::optional<FileIdentity> s = files->Identify("c:\\sw\\sub\\X0");
      const std::optional<FileIdentity> r = files->Identify("c:\\ref\\X0");
      ASSERT_TRUE(s && r);
      swap_plan.at = c.at;
      swap_plan.sub = Host("sw/sub");
      swap_plan.aside = Host("sw/sub.aside");
      swap_plan.target = Host(target);
      int code = 0;
      {
        testing::ScopedHostErasureCalls swapped;
        swapped.Calls().openat = SwappingOpenat;
        swapped.Calls().renameat2 = SwappingRenameat2;
        swapped.Calls().statx = SwappingStatx;
        swapped.Calls().unlinkat = SwappingUnlinkat;
        swap_plan.armed = true;
        code = IOErrorCodeOf([&] {
          files->EraseIfUnchanged("c:\\sw\\sub\\X0", *s, "c:\\ref\\X0", *r);
        });
        swap_plan.armed = false;
      }
      ASSERT_TRUE(swap_plan.done) << "no swap made";
      ExpectNothingOutsideTheSweepMoved(code, c.trash);
      // A file in the trash is recorded where it really was: the folder
      // the link replaced, under its new name.
      if (code == 0 && c.trash) {
        const std::string record =
            Content(Host("home/data/Trash/info/X0.trashinfo"));
        EXPECT_NE(
            record.find("Path=" + PercentEncodePath(swap_plan.aside + "/X0") +
                        "\n"),
            std::string::npos)
            << record;
      }
    }
  }
}

TEST_F(LaterStepsTest, AFolderIsRemovedOnlyThroughItsListedParent) {
  struct Case {
    const char* what;
    const char* swapped;  // the folder swapped for a link
    const char* target;
  };
  const Case cases[] = {
      {"its parent, for a link outside", "sw/sub", "outside/sub"},
      {"itself, for a link outside", "sw/sub/empty", "outside/sub/empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    drives().MakeFolder('c', "sw/sub/empty");
    drives().MakeFolder('c', "outside/sub/empty");
    std::unique_ptr<FileServices> files = drives().MakeServices();
    ASSERT_TRUE(files->DirectoryExists("c:\\sw\\sub\\empty"));
    swap_plan.at = SwapAt::kOpenFolder;
    swap_plan.sub = Host(c.swapped);
    swap_plan.aside = Host(c.swapped) + ".aside";
    swap_plan.target = Host(c.target);
    {
      testing::ScopedHostErasureCalls swapped;
      swapped.Calls().openat = SwappingOpenat;
      swap_plan.armed = true;
      EXPECT_NE(IOErrorCodeOf([&] { files->RmDir("c:\\sw\\sub\\empty"); }), 0);
      swap_plan.armed = false;
    }
    ASSERT_TRUE(swap_plan.done);
    EXPECT_TRUE(fs::is_directory(Host("outside/sub/empty")));
    EXPECT_TRUE(fs::is_directory(swap_plan.aside));
  }
}

// A read-only file erased into the trash after a forced reset of its
// attributes goes there with the attributes it had before the reset: its
// restore brings it back read-only. Unlinked, the reset is simply gone.
TEST_F(LaterStepsTest, TheTrashTakesAForcedFileWithItsAttributesOfBefore) {
  ASSERT_EQ(chmod(Host("sw/sub/X0").c_str(), 0444), 0);
  struct stat before {};
  ASSERT_EQ(lstat(Host("sw/sub/X0").c_str(), &before), 0);
  std::unique_ptr<FileServices> files = drives().MakeServices();
  FreedesktopTrash trash(Environment());
  files->SetWastebasket(&trash);
  const std::optional<FileIdentity> s = files->Identify("c:\\sw\\sub\\X0");
  const std::optional<FileIdentity> r = files->Identify("c:\\ref\\X0");
  ASSERT_TRUE(s && r);
  ASSERT_EQ(files->SetFileAttr("c:\\sw\\sub\\X0", faArchive), 0);
  struct stat reset {};
  ASSERT_EQ(lstat(Host("sw/sub/X0").c_str(), &reset), 0);
  ASSERT_NE(reset.st_mode & S_IWUSR, 0u) << "the reset made it writable";
  EXPECT_EQ(IOErrorCodeOf([&] {
              files->EraseIfUnchanged("c:\\sw\\sub\\X0", *s, "c:\\ref\\X0", *r);
            }),
            0);
  struct stat in_trash {};
  ASSERT_EQ(lstat((TrashFiles() + "/X0").c_str(), &in_trash), 0);
  EXPECT_EQ(in_trash.st_ino, before.st_ino);
  EXPECT_EQ(in_trash.st_mode & 07777, before.st_mode & 07777);
  EXPECT_FALSE(fs::exists(Host("sw/sub/X0")));
}

// A name too long for the temporary name (85 Japanese characters, 255
// bytes) goes through its temporary folder into the trash, recorded under
// its whole name; nothing is left in its folder.
TEST_F(LaterStepsTest, ALongNameGoesIntoTheTrashUnderItsWholeName) {
  std::string name, dos_name;
  for (int i = 0; i < 85; ++i) {
    name += "\xe3\x81\x82";  // あ
    dos_name += "\x82\xa0";
  }
  drives().WriteFile('c', "ref/" + name, "long");
  drives().WriteFile('c', "sw/sub/" + name, "long");
  const std::string sweep_host = Host("sw/sub") + "/" + name;
  const ino_t inode = InodeOf(sweep_host);
  std::unique_ptr<FileServices> files = drives().MakeServices();
  FreedesktopTrash trash(Environment());
  files->SetWastebasket(&trash);
  const std::string sweep = "c:\\sw\\sub\\" + dos_name;
  const std::string ref = "c:\\ref\\" + dos_name;
  const std::optional<FileIdentity> s = files->Identify(sweep);
  const std::optional<FileIdentity> r = files->Identify(ref);
  ASSERT_TRUE(s && r);
  EXPECT_EQ(IOErrorCodeOf([&] { files->EraseIfUnchanged(sweep, *s, ref, *r); }),
            0);
  // Only the fixture's X0 is left: no temporary folder.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(Host("sw/sub"))) {
    left.push_back(e.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"X0"});
  const std::map<std::string, ino_t> in_trash = FilesUnder(TrashFiles());
  ASSERT_EQ(in_trash.size(), 1u);
  EXPECT_EQ(in_trash.begin()->second, inode);
  bool recorded = false;
  for (const auto& e : fs::directory_iterator(Host("home/data/Trash/info"))) {
    recorded = recorded ||
               Content(e.path().string())
                       .find("Path=" + PercentEncodePath(sweep_host) + "\n") !=
                   std::string::npos;
  }
  EXPECT_TRUE(recorded);
}

// The swapper of another program, racing: told by inotify of each move of
// `name` into the folder `sub`, it swaps the folder for a link to `target`
// for 300 µs and back.
class RacingSwapper {
 public:
  RacingSwapper(std::string sub, std::string target, std::string name)
      : sub_(std::move(sub)),
        aside_(sub_ + ".aside"),
        target_(std::move(target)),
        name_(std::move(name)) {
    fd_ = inotify_init1(IN_CLOEXEC);
    if (pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
    if (fd_ >= 0) {
      inotify_add_watch(fd_, sub_.c_str(), IN_MOVED_TO | IN_MOVED_FROM);
    }
    thread_ = std::thread([this] { Loop(); });
  }
  ~RacingSwapper() {
    stop_ = true;
    if (wake_[1] >= 0 && write(wake_[1], "", 1) != 1) std::abort();
    thread_.join();
    for (const int fd : {fd_, wake_[0], wake_[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  bool Watching() const { return fd_ >= 0 && wake_[0] >= 0; }
  int Swaps() const { return swaps_; }

 private:
  void Loop() {
    alignas(struct inotify_event) char buffer[4096];
    while (!stop_) {
      struct pollfd waits[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(waits, 2, -1) <= 0 || (waits[1].revents & POLLIN) != 0) {
        continue;  // woken to stop
      }
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) continue;
      bool moved = false;
      for (ssize_t at = 0; at < n;) {
        const auto* e =
            reinterpret_cast<const struct inotify_event*>(buffer + at);
        if (e->len > 0 && name_ == e->name) moved = true;
        at += static_cast<ssize_t>(sizeof *e + e->len);
      }
      if (!moved || rename(sub_.c_str(), aside_.c_str()) != 0) continue;
      if (symlink(target_.c_str(), sub_.c_str()) == 0) {
        ++swaps_;
        const struct timespec wait = {0, 300000};
        nanosleep(&wait, nullptr);
        unlink(sub_.c_str());
      }
      rename(aside_.c_str(), sub_.c_str());
    }
  }

  std::string sub_, aside_, target_, name_;
  int fd_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stop_{false};
  std::atomic<int> swaps_{0};
  std::thread thread_;
};

// A pause before each move back of a trashing erasure, of 0 to 400 µs
// drawn anew each time: it widens the window the racing swapper has to meet
// the move back and the move into the trash, and nothing else.
std::atomic<unsigned> pause_seed{1};
int PausingRenameat2(int from_dir, const char* from, int to_dir, const char* to,
                     unsigned flags) {
  if (IsTemp(from) && !IsTemp(to)) {
    const unsigned seed = pause_seed = pause_seed * 1103515245u + 12345u;
    const struct timespec wait = {0, static_cast<long>((seed >> 8) % 400000)};
    nanosleep(&wait, nullptr);
  }
  return kRealHostErasureCalls.renameat2(from_dir, from, to_dir, to, flags);
}

// DUPEREAP_SWAP_ROUNDS sets the rounds (5 by default, for the suite).
TEST_F(LaterStepsTest, ARacingSwapperMovesNothingOutsideTheSweepIntoTheTrash) {
  const char* rounds_text = std::getenv("DUPEREAP_SWAP_ROUNDS");
  const int rounds = rounds_text != nullptr ? std::atoi(rounds_text) : 5;
  int swaps = 0, trashed = 0, refused = 0;
  for (int round = 0; round < rounds; ++round) {
    for (const char* target : {"outside/sub", "ref"}) {
      SCOPED_TRACE(std::string("round ") + std::to_string(round) + ", " +
                   target);
      Fresh();
      std::unique_ptr<FileServices> files = drives().MakeServices();
      FreedesktopTrash trash(Environment());
      files->SetWastebasket(&trash);
      const std::optional<FileIdentity> s = files->Identify("c:\\sw\\sub\\X0");
      const std::optional<FileIdentity> r = files->Identify("c:\\ref\\X0");
      ASSERT_TRUE(s && r);
      int code = 0;
      {
        RacingSwapper swapper(Host("sw/sub"), Host(target), "X0");
        ASSERT_TRUE(swapper.Watching());
        testing::ScopedHostErasureCalls paused;
        paused.Calls().renameat2 = PausingRenameat2;
        code = IOErrorCodeOf([&] {
          files->EraseIfUnchanged("c:\\sw\\sub\\X0", *s, "c:\\ref\\X0", *r);
        });
        swaps += swapper.Swaps();  // (its end waits for a swap begun)
      }
      (code == 0 ? trashed : refused) += 1;
      EXPECT_EQ(InodeOf(Host("outside/sub/X0")), outside_inode);
      EXPECT_EQ(Content(Host("outside/sub/X0")), "outside's own");
      EXPECT_EQ(InodeOf(Host("ref/X0")), ref_inode);
      for (const auto& [path, inode] : FilesUnder(TrashFiles())) {
        EXPECT_EQ(inode, sweep_inode) << "another file in the trash: " << path;
      }
      const size_t in_trash = FilesUnder(TrashFiles()).size();
      const size_t in_sweep = FilesUnder(Host("sw")).size();
      EXPECT_EQ(in_trash + in_sweep, 1u) << "the sweep file lost or doubled";
    }
  }
  std::printf("%d erasures raced by %d swaps: %d trashed, %d refused\n",
              2 * rounds, swaps, trashed, refused);
}

}  // namespace
}  // namespace dupereap
