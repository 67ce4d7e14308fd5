// The checked erasure that ends in a wastebasket: the file compared, and
// nothing else, is what the basket takes; a basket that refuses leaves the
// file under its own name; every check of the erasure comes first.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "dos/posix/erasure_fixture.h"
#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

using testing::IOErrorCodeOf;
using testing::TempDrives;

const char* const kSweep = testing::kErasureSweep;
const char* const kRef = testing::kErasureRef;

// A trash of its own: a folder the files are renamed into, or, refusing,
// one that takes nothing. It notes every path it was handed.
class FolderBasket : public Wastebasket {
 public:
  explicit FolderBasket(std::string folder, bool refuses = false)
      : folder_(std::move(folder)), refuses_(refuses) {}
  bool Take(const std::string& host_path, std::string& path_in_trash) override {
    handed.push_back(host_path);
    if (refuses_) return false;
    path_in_trash =
        folder_ + "/" + std::filesystem::path(host_path).filename().string();
    return std::rename(host_path.c_str(), path_in_trash.c_str()) == 0;
  }
  std::vector<std::string> handed;

 private:
  std::string folder_;
  bool refuses_;
};

class FileServicesTrashTest : public testing::ErasureFixture {
 protected:
  void SetUp() override {
    ErasureFixture::SetUp();
    drives.MakeFolder('d', "trash");
  }

  std::vector<std::string> Listed() {
    return testing::SearchNames(*files, "c:\\sweep\\*.*", faAnyFile);
  }
  static std::vector<std::string> OnDisk(const std::string& folder) {
    return OnDiskIn(folder);
  }
  std::string Trash() { return drives.HostPath('d', "trash"); }
};

std::vector<std::string> WithoutDots(std::vector<std::string> names) {
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& n) {
                               return n == "." || n == "..";
                             }),
              names.end());
  return names;
}

TEST_F(FileServicesTrashTest, TheBasketTakesTheComparedFileAndNothingElse) {
  FolderBasket basket(Trash());
  files->SetWastebasket(&basket);
  const FileIdentity sweep = IdentityOf(kSweep);
  const FileIdentity ref = IdentityOf(kRef);
  ASSERT_EQ(WithoutDots(Listed()),
            (std::vector<std::string>{"A.TXT", "OTHER.TXT"}));
  files->EraseIfUnchanged(kSweep, sweep, kRef, ref);
  // Handed under its own name, so that the trash records where it was.
  EXPECT_EQ(basket.handed, std::vector<std::string>{Host("sweep/A.TXT")});
  EXPECT_EQ(OnDisk(Trash()), std::vector<std::string>{"A.TXT"});
  struct stat st {};
  ASSERT_EQ(lstat((Trash() + "/A.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, sweep.inode);
  EXPECT_EQ(OnDisk(Host("sweep")), std::vector<std::string>{"OTHER.TXT"});
  EXPECT_EQ(WithoutDots(Listed()), std::vector<std::string>{"OTHER.TXT"});
  EXPECT_FALSE(files->FileExists(kSweep));
  EXPECT_TRUE(files->FileExists(kRef));
  // The folder's view is right afterwards: a new file of the name is seen.
  drives.WriteFile('c', "sweep/A.TXT", "new");
  EXPECT_TRUE(files->FileExists(kSweep));
  EXPECT_EQ(WithoutDots(Listed()),
            (std::vector<std::string>{"A.TXT", "OTHER.TXT"}));
}

TEST_F(FileServicesTrashTest, ARefusingBasketLeavesTheFileUnderItsName) {
  FolderBasket basket(Trash(), /*refuses=*/true);
  files->SetWastebasket(&basket);
  const FileIdentity sweep = IdentityOf(kSweep);
  const FileIdentity ref = IdentityOf(kRef);
  ASSERT_TRUE(files->FileExists(kSweep));
  EXPECT_EQ(IOErrorCodeOf([&] {
              files->EraseIfUnchanged(kSweep, sweep, kRef, ref);
            }),
            dos::kAccessDenied);
  EXPECT_EQ(basket.handed.size(), 1u);
  EXPECT_EQ(OnDisk(Host("sweep")),
            (std::vector<std::string>{"A.TXT", "OTHER.TXT"}));
  struct stat st {};
  ASSERT_EQ(lstat(Host("sweep/A.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, sweep.inode);
  EXPECT_TRUE(OnDisk(Trash()).empty());
  EXPECT_TRUE(files->FileExists(kSweep));
  EXPECT_EQ(WithoutDots(Listed()),
            (std::vector<std::string>{"A.TXT", "OTHER.TXT"}));
}

TEST_F(FileServicesTrashTest, AReferenceChangedBeforeTheMoveRefusesIt) {
  FolderBasket basket(Trash());
  files->SetWastebasket(&basket);
  const FileIdentity sweep = IdentityOf(kSweep);
  const FileIdentity ref = IdentityOf(kRef);
  const int fd = open(Host("ref/A.TXT").c_str(), O_WRONLY);
  ASSERT_EQ(pwrite(fd, "s", 1, 0), 1);  // the same byte: only stamps tell
  close(fd);
  EXPECT_EQ(IOErrorCodeOf([&] {
              files->EraseIfUnchanged(kSweep, sweep, kRef, ref);
            }),
            dos::kAccessDenied);
  EXPECT_TRUE(basket.handed.empty());
  EXPECT_TRUE(OnDisk(Trash()).empty());
  EXPECT_EQ(OnDisk(Host("sweep")),
            (std::vector<std::string>{"A.TXT", "OTHER.TXT"}));
  EXPECT_TRUE(files->FileExists(kSweep));
}

// Another program's file put under the name between the move back and the
// move into the trash is what the trash takes: no erasure of the compared
// file is reported.
class SwappingBasket : public FolderBasket {
 public:
  SwappingBasket(std::string folder, std::string swap_in)
      : FolderBasket(std::move(folder)), swap_in_(std::move(swap_in)) {}
  bool Take(const std::string& host_path, std::string& path_in_trash) override {
    std::rename(swap_in_.c_str(), host_path.c_str());
    return FolderBasket::Take(host_path, path_in_trash);
  }

 private:
  std::string swap_in_;
};

TEST_F(FileServicesTrashTest, AFileSwappedInBeforeTheTrashIsNoErasure) {
  SwappingBasket basket(Trash(), drives.WriteFile('c', "sweep/NEW", "same"));
  files->SetWastebasket(&basket);
  const FileIdentity sweep = IdentityOf(kSweep);
  const FileIdentity ref = IdentityOf(kRef);
  EXPECT_EQ(IOErrorCodeOf([&] {
              files->EraseIfUnchanged(kSweep, sweep, kRef, ref);
            }),
            dos::kAccessDenied);
  EXPECT_EQ(OnDisk(Trash()), std::vector<std::string>{"A.TXT"});
  // The view is read again: the name is gone, the other files listed.
  EXPECT_FALSE(files->FileExists(kSweep));
  EXPECT_EQ(WithoutDots(Listed()), std::vector<std::string>{"OTHER.TXT"});
}

}  // namespace
}  // namespace dupereap
