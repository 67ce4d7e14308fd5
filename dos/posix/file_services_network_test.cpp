// Folders on a network (FUSE) mount: sshfs over loopback, showing a local
// folder of this machine. Another machine's writes (here: writes to the
// local folder, past the mount) make no change notice on the mount, so its
// folders must never be kept by notices alone; a change made that way
// between a listing and an erasure leads to a refusal or a fresh read, never
// to the erasure of the changed file; and a file is never erased against a
// second view of itself, the mount and the folder it shows. Needs root,
// /dev/fuse, sshd and sshfs; skipped with the reason elsewhere.
//
// sshfs stamps are whole seconds. The files and folders here are stamped an
// hour back before they are listed, so that every change below moves a
// stamp whatever the tick.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "dos/posix/loopback_sshfs_fixture.h"
#include "dos/posix/posix_file_services.h"
#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

namespace fs = std::filesystem;
using testing::IOErrorCodeOf;
using testing::LoopbackSshfs;

// The ways the mount may be made: sshfs's defaults (its own caches of names
// and stats for 20 s, the kernel's for 1 s), and with no cache at all, so
// that every change shows through the mount at once.
struct MountKind {
  const char* what;
  const char* options;
  bool shows_changes_at_once;
};
const MountKind kMountKinds[] = {
    {"sshfs defaults", "", false},
    {"sshfs without caches",
     "dir_cache=no,attr_timeout=0,entry_timeout=0,negative_timeout=0", true},
};

const char* ValidationName(FolderValidation v) {
  return v == FolderValidation::kStamps ? "stamps" : "notices";
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// Stamps everything below `folder` (itself too) an hour back.
void StampAnHourBack(const fs::path& folder) {
  struct timespec t[2];
  clock_gettime(CLOCK_REALTIME, &t[0]);
  t[0].tv_sec -= 3600;
  t[0].tv_nsec = 0;
  t[1] = t[0];
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    utimensat(AT_FDCWD, e.path().c_str(), t, AT_SYMLINK_NOFOLLOW);
  }
  utimensat(AT_FDCWD, folder.c_str(), t, 0);
}

class FileServicesNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!sshfs_.Start()) GTEST_SKIP() << "no sshfs over loopback: " << sshfs_.WhyNot();
    char tmpl[] = "/tmp/dupereap-network-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    top_ = tmpl;
  }
  void TearDown() override {
    sshfs_.Stop();
    if (!top_.empty()) {
      std::error_code ec;
      fs::remove_all(top_, ec);
    }
  }

  // A fresh local folder `name` (filled by `fill`, then stamped an hour
  // back) and its sshfs view; the paths of both, or nothing where sshfs
  // cannot mount.
  struct Pair {
    fs::path local, view;
  };
  std::optional<Pair> Share(const std::string& name, const MountKind& kind,
                            const std::function<void(const fs::path&)>& fill) {
    Pair p{top_ / name, top_ / (name + "-view")};
    fs::create_directories(p.local);
    fs::create_directories(p.view);
    fill(p.local);
    StampAnHourBack(p.local);
    if (!sshfs_.Mount(p.local, p.view, kind.options)) return std::nullopt;
    return p;
  }
  void Unshare(const Pair& p) {
    sshfs_.Unmount(p.view);
    fs::remove_all(p.local);
    fs::remove(p.view);
  }

  LoopbackSshfs sshfs_;
  fs::path top_;
};

// (a) A change from outside shows at the very next call, however the
// services keep folders: a folder on the mount is kept by its stamps (or
// read again), never by notices that cannot come. The mount has no caches
// here, so that the mount itself shows every change at once.
TEST_F(FileServicesNetworkTest, FoldersOnTheMountAreNotKeptByNotices) {
  struct Change {
    const char* what;
    std::function<void(const fs::path& local)> apply;
    std::function<void(FileServices&)> check;
  };
  const Change changes[] = {
      {"a file added",
       [](const fs::path& l) { WriteFile(l / "top/sub/new.txt", "n"); },
       [](FileServices& f) {
         EXPECT_TRUE(f.FileExists("c:\\top\\sub\\new.txt"));
         EXPECT_EQ(testing::SearchNames(f, "c:\\top\\sub\\*.*", faAnyFile),
                   (std::vector<std::string>{".", "..", "a.txt", "b.txt",
                                             "new.txt"}));
       }},
      {"a name now collides",
       [](const fs::path& l) { WriteFile(l / "top/sub/A.TXT", "twin"); },
       [](FileServices& f) {
         EXPECT_FALSE(f.FileExists("c:\\top\\sub\\a.txt"));
         EXPECT_EQ(IOErrorCodeOf([&] { f.Erase("c:\\top\\sub\\a.txt"); }),
                   dos::kFileNotFound);
       }},
      {"a folder renamed",
       [](const fs::path& l) { fs::rename(l / "top/sub", l / "top/moved"); },
       [](FileServices& f) {
         EXPECT_FALSE(f.DirectoryExists("c:\\top\\sub"));
         EXPECT_TRUE(f.FileExists("c:\\top\\moved\\a.txt"));
       }},
      {"a folder made where a name was free",
       [](const fs::path& l) { WriteFile(l / "top/other/c.txt", "c"); },
       [](FileServices& f) {
         EXPECT_TRUE(f.FileExists("c:\\top\\other\\c.txt"));
       }},
  };
  const MountKind& uncached = kMountKinds[1];
  for (FolderValidation validation :
       {FolderValidation::kChangeNotices, FolderValidation::kStamps}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.what) + " (" + ValidationName(validation) + ")");
      std::optional<Pair> p = Share("a", uncached, [](const fs::path& l) {
        WriteFile(l / "top/sub/a.txt", "a");
        WriteFile(l / "top/sub/b.txt", "b");
      });
      ASSERT_TRUE(p) << sshfs_.WhyNot();
      {
        auto files = MakePosixFileServices({{'c', p->view.string()}}, validation);
        // Every folder on the way is kept now, its stamps settled.
        ASSERT_TRUE(files->FileExists("c:\\top\\sub\\a.txt"));
        ASSERT_TRUE(files->FileExists("c:\\top\\sub\\b.txt"));
        ASSERT_FALSE(files->FileExists("c:\\top\\sub\\new.txt"));
        ASSERT_FALSE(files->FileExists("c:\\top\\other\\c.txt"));
        change.apply(p->local);
        change.check(*files);
      }
      Unshare(*p);
    }
  }
}

// (b) A change made from outside between the listing (the identities the
// comparison proved) and the erasure: refused, the changed file kept as it
// now is, whether or not sshfs's caches still show the old state.
TEST_F(FileServicesNetworkTest, ChangeFromOutsideBeforeTheErasureIsRefused) {
  struct Change {
    const char* what;
    std::function<void(const fs::path& local)> apply;
    // The file that changed, and its bytes now.
    const char* changed;
    const char* bytes;
  };
  auto rewrite_in_place = [](const fs::path& file) {
    const int fd = open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "S", 1, 0), 1);  // same size, other bytes
    close(fd);
  };
  const Change changes[] = {
      {"sweep file replaced",
       [](const fs::path& l) {
         WriteFile(l / "sweep/new", "SAME");
         fs::rename(l / "sweep/new", l / "sweep/A.TXT");
       },
       "sweep/A.TXT", "SAME"},
      {"sweep file rewritten in place, same size",
       [&](const fs::path& l) { rewrite_in_place(l / "sweep/A.TXT"); },
       "sweep/A.TXT", "Same"},
      {"reference replaced",
       [](const fs::path& l) {
         WriteFile(l / "ref/new", "SAME");
         fs::rename(l / "ref/new", l / "ref/A.TXT");
       },
       "ref/A.TXT", "SAME"},
      {"reference rewritten in place, same size",
       [&](const fs::path& l) { rewrite_in_place(l / "ref/A.TXT"); },
       "ref/A.TXT", "Same"},
      {"reference removed",
       [](const fs::path& l) { fs::remove(l / "ref/A.TXT"); },
       "sweep/A.TXT", "same"},
  };
  for (const MountKind& kind : kMountKinds) {
    for (FolderValidation validation :
         {FolderValidation::kChangeNotices, FolderValidation::kStamps}) {
      for (const Change& change : changes) {
        SCOPED_TRACE(std::string(change.what) + " (" + kind.what + ", " +
                     ValidationName(validation) + ")");
        std::optional<Pair> p = Share("b", kind, [](const fs::path& l) {
          WriteFile(l / "ref/A.TXT", "same");
          WriteFile(l / "sweep/A.TXT", "same");
          WriteFile(l / "sweep/OTHER.TXT", "other");
        });
        ASSERT_TRUE(p) << sshfs_.WhyNot();
        {
          auto files = MakePosixFileServices({{'c', p->view.string()}}, validation);
          const std::optional<FileIdentity> sweep = files->Identify("c:\\sweep\\A.TXT");
          const std::optional<FileIdentity> ref = files->Identify("c:\\ref\\A.TXT");
          ASSERT_TRUE(sweep && ref);
          change.apply(p->local);
          EXPECT_NE(IOErrorCodeOf([&] {
                      files->EraseIfUnchanged("c:\\sweep\\A.TXT", *sweep,
                                              "c:\\ref\\A.TXT", *ref);
                    }),
                    0);
          EXPECT_EQ(ReadFile(p->local / change.changed), change.bytes);
          EXPECT_TRUE(fs::exists(p->local / "sweep/A.TXT"));
          EXPECT_EQ(ReadFile(p->local / "sweep/OTHER.TXT"), "other");
          // Nothing left aside under a temporary name.
          int entries = 0;
          for (const auto& e : fs::directory_iterator(p->local / "sweep")) {
            (void)e;
            ++entries;
          }
          EXPECT_EQ(entries, 2);
        }
        Unshare(*p);
      }
    }
  }
}

// (b) Changes to the sweep folder from outside that leave the compared file
// as it was: a file added beside it, or a name taken by a case twin. The
// added file is never erased; the twin makes the DOS name name no single
// file, so that the erasure is refused wherever the mount shows the twin.
TEST_F(FileServicesNetworkTest, NamesAddedFromOutsideAreNeverErased) {
  for (const MountKind& kind : kMountKinds) {
    for (FolderValidation validation :
         {FolderValidation::kChangeNotices, FolderValidation::kStamps}) {
      for (bool twin : {false, true}) {
        SCOPED_TRACE(std::string(twin ? "a case twin" : "a new file") + " (" +
                     kind.what + ", " + ValidationName(validation) + ")");
        std::optional<Pair> p = Share("c", kind, [](const fs::path& l) {
          WriteFile(l / "ref/A.TXT", "same");
          WriteFile(l / "sweep/A.TXT", "same");
        });
        ASSERT_TRUE(p) << sshfs_.WhyNot();
        {
          auto files = MakePosixFileServices({{'c', p->view.string()}}, validation);
          const std::optional<FileIdentity> sweep = files->Identify("c:\\sweep\\A.TXT");
          const std::optional<FileIdentity> ref = files->Identify("c:\\ref\\A.TXT");
          ASSERT_TRUE(sweep && ref);
          const char* added = twin ? "sweep/a.txt" : "sweep/B.TXT";
          WriteFile(p->local / added, "same");
          const int code = IOErrorCodeOf([&] {
            files->EraseIfUnchanged("c:\\sweep\\A.TXT", *sweep, "c:\\ref\\A.TXT",
                                    *ref);
          });
          EXPECT_EQ(ReadFile(p->local / added), "same");
          EXPECT_EQ(ReadFile(p->local / "ref/A.TXT"), "same");
          if (twin && kind.shows_changes_at_once) {
            EXPECT_EQ(code, dos::kFileNotFound);
            EXPECT_TRUE(fs::exists(p->local / "sweep/A.TXT"));
          }
          if (!twin) {
            // The unchanged file compared may go; the new one shows.
            EXPECT_EQ(code, 0);
            EXPECT_FALSE(fs::exists(p->local / "sweep/A.TXT"));
            if (kind.shows_changes_at_once) {
              EXPECT_TRUE(files->FileExists("c:\\sweep\\B.TXT"));
            }
          }
        }
        Unshare(*p);
      }
    }
  }
}

// (c) One file seen twice, through the mount and in the local folder it
// shows, or through two mounts of one folder: never erased against itself,
// whichever side is the sweep. Two files on one mount that are only equal
// are erased as usual.
TEST_F(FileServicesNetworkTest, SecondViewsThroughTheMountAreNeverErased) {
  for (const MountKind& kind : kMountKinds) {
    SCOPED_TRACE(kind.what);
    std::optional<Pair> p = Share("d", kind, [](const fs::path& l) {
      WriteFile(l / "A.TXT", "only copy");
      WriteFile(l / "ref/B.TXT", "two copies");
      WriteFile(l / "sweep/B.TXT", "two copies");
    });
    ASSERT_TRUE(p) << sshfs_.WhyNot();
    const fs::path second = top_ / "d-second-view";
    fs::create_directories(second);
    ASSERT_TRUE(sshfs_.Mount(p->local, second, kind.options)) << sshfs_.WhyNot();
    {
      // c: the mount, d: the local folder, e: a second mount of it.
      auto files = MakePosixFileServices(
          {{'c', p->view.string()}, {'d', p->local.string()}, {'e', second.string()}});
      const struct {
        const char *sweep, *ref;
      } pairs[] = {{"c:\\A.TXT", "d:\\A.TXT"},
                   {"d:\\A.TXT", "c:\\A.TXT"},
                   {"c:\\A.TXT", "e:\\A.TXT"},
                   {"e:\\A.TXT", "c:\\A.TXT"}};
      for (const auto& pair : pairs) {
        SCOPED_TRACE(std::string(pair.sweep) + " against " + pair.ref);
        const std::optional<FileIdentity> sweep = files->Identify(pair.sweep);
        const std::optional<FileIdentity> ref = files->Identify(pair.ref);
        ASSERT_TRUE(sweep) << pair.sweep;
        ASSERT_TRUE(ref) << pair.ref;
        EXPECT_NE(IOErrorCodeOf([&] {
                    files->EraseIfUnchanged(pair.sweep, *sweep, pair.ref, *ref);
                  }),
                  0);
        EXPECT_EQ(ReadFile(p->local / "A.TXT"), "only copy");
        EXPECT_EQ(std::distance(fs::directory_iterator(p->local),
                                fs::directory_iterator()),
                  3);  // A.TXT, ref, sweep: nothing left aside
      }
      const std::optional<FileIdentity> sweep = files->Identify("c:\\sweep\\B.TXT");
      const std::optional<FileIdentity> ref = files->Identify("c:\\ref\\B.TXT");
      ASSERT_TRUE(sweep && ref);
      files->EraseIfUnchanged("c:\\sweep\\B.TXT", *sweep, "c:\\ref\\B.TXT", *ref);
      EXPECT_FALSE(fs::exists(p->local / "sweep/B.TXT"));
      EXPECT_EQ(ReadFile(p->local / "ref/B.TXT"), "two copies");
    }
    sshfs_.Unmount(second);
    Unshare(*p);
  }
}

}  // namespace
}  // namespace dupereap
