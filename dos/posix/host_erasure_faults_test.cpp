// The checked erasure's inner failures, which no disk produces at will: the
// move aside refused, a look between the steps failing, the unlink after
// the move aside failing, the move back refused. Each is made by swapping
// one system call of the erasure's table (dos/posix/
// host_erasure_calls_for_test.h); whatever fails, the erasure reports a
// failure and the file is still there: under its own name, or, when even
// the move back failed, under its temporary name, which the next search of
// its folder puts back and tells of.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "dos/posix/erasure_fixture.h"
#include "dos/posix/host/erasure_temp_name.h"
#include "dos/posix/host/host_erasure_calls_for_test.h"
#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

using testing::IOErrorCodeOf;
using testing::SearchNames;

const char* const kSweep = testing::kErasureSweep;
const char* const kRef = testing::kErasureRef;

// The calls made to fail, as bits.
enum Fault : unsigned {
  kNoFault = 0,
  kMoveAside = 1u << 0,     // the rename to the temporary name
  kLookAtMoved = 1u << 1,   // the look at the moved file
  kLookAtKept = 1u << 2,    // the look at the file it matched, afresh
  kUnlink = 1u << 3,        // the unlink of the temporary name
  kMoveBack = 1u << 4,      // the rename from the temporary name
};

// What the swapped calls fail, and whether the file has been moved aside
// (a look is "between the steps" only then). Plain globals: the swapped
// calls are captureless, and the test runs on one thread.
unsigned faults = kNoFault;
bool moved_aside = false;

// Whether the last name of `path` (a whole path, or a name in a folder's
// descriptor) is a temporary one.
bool IsTempName(const char* path) {
  std::string_view name(path);
  if (const size_t slash = name.rfind('/'); slash != name.npos) {
    name.remove_prefix(slash + 1);
  }
  return ParseErasureTempName(name).has_value();
}

int Fail() {
  errno = EIO;
  return -1;
}

int FaultyRenameat2(int from_dir, const char* from, int to_dir,
                    const char* to, unsigned flags) {
  if (IsTempName(to) && (faults & kMoveAside) != 0) return Fail();
  if (IsTempName(from) && !IsTempName(to) && (faults & kMoveBack) != 0) {
    return Fail();
  }
  const int rc =
      kRealHostErasureCalls.renameat2(from_dir, from, to_dir, to, flags);
  if (rc == 0 && IsTempName(to)) moved_aside = true;
  return rc;
}

int FaultyStatx(int dir, const char* name, int flags, unsigned mask,
                struct ::statx* x) {
  if (moved_aside) {
    // The moved file is looked at through its kept descriptor, or by its
    // temporary name; the file it matched by its own path.
    const bool at_moved = name[0] == '\0' || IsTempName(name);
    if ((faults & (at_moved ? kLookAtMoved : kLookAtKept)) != 0) return Fail();
  }
  return kRealHostErasureCalls.statx(dir, name, flags, mask, x);
}

int FaultyUnlinkat(int dir, const char* name, int flags) {
  if (IsTempName(name) && (faults & kUnlink) != 0) return Fail();
  return kRealHostErasureCalls.unlinkat(dir, name, flags);
}

// Where the file is after the erasure.
enum class Outcome {
  kErased,      // gone: the erasure succeeded
  kUnchanged,   // never moved: under its own name
  kPutBack,     // moved aside and back: under its own name
  kLeftAside,   // still under its temporary name
};

struct Case {
  const char* name;
  unsigned faults;
  Outcome outcome;
  int code;  // the DOS error reported: the first refusal's
};

const Case kCases[] = {
    {"NoFault", kNoFault, Outcome::kErased, 0},
    {"MoveAsideFails", kMoveAside, Outcome::kUnchanged, dos::kHostIoError},
    {"LookAtMovedFails", kLookAtMoved, Outcome::kPutBack, dos::kFileNotFound},
    {"LookAtKeptFails", kLookAtKept, Outcome::kPutBack, dos::kAccessDenied},
    {"UnlinkFails", kUnlink, Outcome::kPutBack, dos::kHostIoError},
    {"LookAtKeptAndMoveBackFail", kLookAtKept | kMoveBack,
     Outcome::kLeftAside, dos::kAccessDenied},
    {"UnlinkAndMoveBackFail", kUnlink | kMoveBack, Outcome::kLeftAside,
     dos::kHostIoError},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string Content(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class HostErasureFaultsTest : public testing::ErasureFixture,
                              public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    ErasureFixture::SetUp();
    faults = kNoFault;
    moved_aside = false;
    files->SetPutBackObserver(
        [this](const PutBackEntry& e) { put_back.push_back(e); });
  }

  // The erasure's DOS error, made with the case's faults.
  int EraseWithFaults(unsigned with) {
    const FileIdentity sweep = IdentityOf(kSweep);
    const FileIdentity ref = IdentityOf(kRef);
    testing::ScopedHostErasureCalls swapped;
    swapped.Calls().renameat2 = FaultyRenameat2;
    swapped.Calls().statx = FaultyStatx;
    swapped.Calls().unlinkat = FaultyUnlinkat;
    faults = with;
    const int code = IOErrorCodeOf(
        [&] { files->EraseIfUnchanged(kSweep, sweep, kRef, ref); });
    faults = kNoFault;
    return code;
  }

  std::vector<PutBackEntry> put_back;
};

TEST_P(HostErasureFaultsTest, ReportsFailureAndLosesNothing) {
  const Case& c = GetParam();
  const int code = EraseWithFaults(c.faults);
  EXPECT_EQ(code, c.code);
  const std::vector<std::string> sweep_on_disk = OnDiskIn(Host("sweep"));
  EXPECT_EQ(Content(Host("ref/A.TXT")), "same");

  switch (c.outcome) {
    case Outcome::kErased:
      EXPECT_EQ(code, 0);
      EXPECT_EQ(sweep_on_disk, std::vector<std::string>{"OTHER.TXT"});
      return;
    case Outcome::kUnchanged:
      EXPECT_FALSE(moved_aside);
      [[fallthrough]];
    case Outcome::kPutBack:
      EXPECT_NE(code, 0) << "reported as erased";
      EXPECT_EQ(sweep_on_disk,
                (std::vector<std::string>{"A.TXT", "OTHER.TXT"}));
      EXPECT_EQ(Content(Host("sweep/A.TXT")), "same");
      return;
    case Outcome::kLeftAside:
      break;
  }
  EXPECT_NE(code, 0) << "reported as erased";
  ASSERT_EQ(sweep_on_disk.size(), 2u);
  const std::string temp = sweep_on_disk[0];  // the marker sorts first
  ASSERT_TRUE(IsTempName(temp.c_str())) << temp;
  EXPECT_EQ(Content(Host("sweep") + "/" + temp), "same");
  // The next search of the folder puts it back under its name and tells.
  EXPECT_EQ(SearchNames(*files, "c:\\sweep\\*.*", faAnyFile & ~faVolumeID),
            (std::vector<std::string>{".", "..", "A.TXT", "OTHER.TXT"}));
  ASSERT_EQ(put_back.size(), 1u);
  EXPECT_EQ(put_back[0].temp_host_path, Host("sweep") + "/" + temp);
  EXPECT_EQ(put_back[0].host_path, Host("sweep/A.TXT"));
  EXPECT_TRUE(put_back[0].done);
  EXPECT_EQ(OnDiskIn(Host("sweep")),
            (std::vector<std::string>{"A.TXT", "OTHER.TXT"}));
  EXPECT_EQ(Content(Host("sweep/A.TXT")), "same");
}

INSTANTIATE_TEST_SUITE_P(, HostErasureFaultsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// A file a failed move back leaves under its temporary name is named by
// the services until a search of its folder puts it back: with the unlink
// refused, and on the way into a trash.
class LeftAsideTest : public HostErasureFaultsTest {};

// A trash of the test's own that takes every file handed to it.
class RenamingBasket : public Wastebasket {
 public:
  explicit RenamingBasket(std::string folder) : folder_(std::move(folder)) {}
  bool Take(const std::string& host_path, std::string& path_in_trash) override {
    path_in_trash = folder_ + "/taken";
    return std::rename(host_path.c_str(), path_in_trash.c_str()) == 0;
  }

 private:
  std::string folder_;
};

TEST_F(LeftAsideTest, NamedUntilPutBack) {
  for (const bool trash : {false, true}) {
    SCOPED_TRACE(trash ? "into a trash" : "unlinked");
    drives.WriteFile('c', "sweep/A.TXT", "same");
    const std::string basket_folder = drives.MakeFolder('d', "trash");
    RenamingBasket basket(basket_folder);
    files->SetWastebasket(trash ? &basket : nullptr);
    struct stat st {};
    ASSERT_EQ(lstat(Host("sweep/A.TXT").c_str(), &st), 0);
    // Into a trash the move back comes after every check; unlinked, only
    // after a refusal.
    EXPECT_NE(EraseWithFaults(trash ? kMoveBack : kUnlink | kMoveBack), 0);
    const std::vector<std::string> on_disk = OnDiskIn(Host("sweep"));
    ASSERT_EQ(on_disk.size(), 2u);
    const std::string temp = Host("sweep") + "/" + on_disk[0];
    ASSERT_TRUE(IsTempName(temp.c_str())) << temp;

    const std::vector<LeftAsideFile> aside = files->LeftAsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].dos_path, kSweep);
    EXPECT_EQ(aside[0].host_path, Host("sweep/A.TXT"));
    EXPECT_EQ(aside[0].temp_host_path, temp);
    EXPECT_EQ(aside[0].inode, st.st_ino);
    EXPECT_TRUE(std::filesystem::is_empty(basket_folder));

    // The next search puts it back: no longer left aside.
    SearchNames(*files, "c:\\sweep\\*.*", faAnyFile & ~faVolumeID);
    EXPECT_EQ(Content(Host("sweep/A.TXT")), "same");
    EXPECT_EQ(files->LeftAsideFiles(), std::vector<LeftAsideFile>{});
  }
}

// The table is the real calls again once a test's swap ends.
TEST(HostErasureCallsTest, SwapEndsWithItsScope) {
  {
    testing::ScopedHostErasureCalls swapped;
    swapped.Calls().unlinkat = FaultyUnlinkat;
    EXPECT_EQ(ErasureSystemCalls().unlinkat, FaultyUnlinkat);
  }
  EXPECT_EQ(ErasureSystemCalls().unlinkat, kRealHostErasureCalls.unlinkat);
}

}  // namespace
}  // namespace dupereap
