// The checked erasure's refusals on Windows, through its handle of the file
// that goes, and the identities they rest on.
#include <cstdlib>
#include <string>

#include "dos/win32/win32_test_folder_fixture.h"

namespace dupereap::win32::testing {
namespace {

// Two files of equal content in separate folders, one to keep and one to erase, with the
// identities both had when they were compared. Tests alter the files after SetUp and then call
// Erase, which passes those remembered identities on; a test that needs a newer one replaces
// sweep_ first.
class ErasureTest : public Win32ServicesTest {
 protected:
  void SetUp() override {
    Win32ServicesTest::SetUp();
    Write(L"ref\\a.txt", "same bytes");
    Write(L"sweep\\a.txt", "same bytes");
    files_ = Services();
    // Taken after both writes, so whatever a test does to the files later counts as a change since
    // the comparison.
    keep_ = *files_->Identify(kKeep);
    sweep_ = *files_->Identify(kSweep);
  }
  void Erase() { files_->EraseIfUnchanged(kSweep, sweep_, kKeep, keep_); }

  static constexpr const char* kKeep = "c:\\ref\\a.txt";
  static constexpr const char* kSweep = "c:\\sweep\\a.txt";
  std::unique_ptr<FileServices> files_;
  FileIdentity keep_, sweep_;
};

TEST_F(ErasureTest, ErasesTheFileComparedAndTheViewShowsItAtOnce) {
  Erase();
  EXPECT_FALSE(HostExists(L"sweep\\a.txt"));
  EXPECT_TRUE(HostExists(L"ref\\a.txt"));
  EXPECT_FALSE(files_->FileExists(kSweep));
  EXPECT_EQ(Names(*files_, "c:\\sweep\\*.*", faAnyFile),
            (std::vector<std::string>{".", ".."}));
  // Removing the folder works only if the erased name has really left it, not merely been marked
  // for deletion.
  files_->RmDir("c:\\sweep");
  EXPECT_FALSE(HostExists(L"sweep"));
}

TEST_F(ErasureTest, SweepFileChangedSinceComparedIsRefused) {
  // The size alone gives the change away, 19 bytes against 10, even if both writes fell in the
  // same clock tick.
  Write(L"sweep\\a.txt", "other bytes, longer");
  // A changed sweep file is reported as 2, as if the file compared were gone; a changed kept file
  // gives 5 instead.
  EXPECT_EQ(CodeOf([&] { Erase(); }), 2);
  EXPECT_TRUE(HostExists(L"sweep\\a.txt"));
}

TEST_F(ErasureTest, KeptFileChangedIsRefused) {
  Write(L"ref\\a.txt", "changed");
  EXPECT_EQ(CodeOf([&] { Erase(); }), 5);
  EXPECT_TRUE(HostExists(L"sweep\\a.txt"));
}

TEST_F(ErasureTest, SweepFileHeldOpenForWritingIsNotErased) {
  // The writer shares reading, writing and deleting, so nothing on its side forbids the erasure.
  // The refusal, 32 for a sharing violation, comes from the erasing side.
  HANDLE writer = CreateFileW(
      Host(L"sweep\\a.txt").c_str(), GENERIC_WRITE,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CodeOf([&] { Erase(); }), 32);
  CloseHandle(writer);
  EXPECT_TRUE(HostExists(L"sweep\\a.txt"));
  // The writer wrote nothing, so the identity from SetUp still matches.
  Erase();  // nobody writes it now
  EXPECT_FALSE(HostExists(L"sweep\\a.txt"));
}

TEST_F(ErasureTest, OneFileUnderBothPathsIsRefused) {
  // The very file as its own match, and a second link of it.
  EXPECT_EQ(CodeOf([&] {
              // The same file spelled in other letter case: its content would match itself, and
              // erasing it would lose the only copy.
              files_->EraseIfUnchanged(kSweep, sweep_, "C:\\SWEEP\\A.TXT",
                                       sweep_);
            }),
            5);
  ASSERT_TRUE(CreateHardLinkW(Host(L"ref\\link.txt").c_str(),
                              Host(L"sweep\\a.txt").c_str(), nullptr));
  // Both identities are read after the link is made. With the older one the refusal could be 2 for
  // a changed file and would prove nothing about links.
  const FileIdentity link = *files_->Identify("c:\\ref\\link.txt");
  const FileIdentity sweep = *files_->Identify(kSweep);  // links: new ctime
  EXPECT_TRUE(files_->SameFile("c:\\ref\\link.txt", kSweep));
  EXPECT_EQ(CodeOf([&] {
              files_->EraseIfUnchanged(kSweep, sweep, "c:\\ref\\link.txt",
                                       link);
            }),
            5);
  EXPECT_TRUE(HostExists(L"sweep\\a.txt"));
}

TEST_F(ErasureTest, ReadOnlyIsRefusedUnlessResetFirst) {
  SetAttributes(L"sweep\\a.txt", FILE_ATTRIBUTE_READONLY);
  // Identified again with the attribute set, so that the refusal is for read-only and not for a
  // change.
  sweep_ = *files_->Identify(kSweep);
  EXPECT_EQ(CodeOf([&] { Erase(); }), 5);
  EXPECT_EQ(CodeOf([&] { files_->Erase(kSweep); }), 5);
  EXPECT_TRUE(HostExists(L"sweep\\a.txt"));
  // This layer's own reset does not count as a change of the file.
  ASSERT_EQ(files_->SetFileAttr(kSweep, 0), 0);
  // sweep_ still dates from before the reset and is accepted all the same.
  Erase();
  EXPECT_FALSE(HostExists(L"sweep\\a.txt"));
}

// Attributes belong to the file, not to its name: a forced erasure of one
// name gives the file's other names back what the reset took away.
TEST_F(ErasureTest, ForcedErasureOfALinkLeavesTheOtherNameAsItWas) {
  MakeFolder(L"other");
  ASSERT_TRUE(CreateHardLinkW(Host(L"other\\a.txt").c_str(),
                              Host(L"sweep\\a.txt").c_str(), nullptr));
  SetAttributes(L"sweep\\a.txt", FILE_ATTRIBUTE_READONLY);
  const FileIdentity before = *files_->Identify(kSweep);
  ASSERT_EQ(files_->SetFileAttr(kSweep, 0), 0);
  files_->EraseIfUnchanged(kSweep, before, kKeep, keep_);
  EXPECT_FALSE(HostExists(L"sweep\\a.txt"));
  const DWORD other = GetFileAttributesW(Host(L"other\\a.txt").c_str());
  // The failure value has every bit set, so the read-only check below would pass for a missing
  // file without this.
  ASSERT_NE(other, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(other & FILE_ATTRIBUTE_READONLY);
}

TEST_F(ErasureTest, WithAWastebasketNothingIsErased) {
  struct NoBasket : Wastebasket {
    // Claims success without taking anything, so a file that stays shows that the erasure never
    // went ahead.
    bool Take(const std::string&, std::string&) override { return true; }
  } basket;
  files_->SetWastebasket(&basket);
  EXPECT_EQ(CodeOf([&] { Erase(); }), 5);
  EXPECT_TRUE(HostExists(L"sweep\\a.txt"));
  // The basket is a local that ends before files_ does, so it is detached here. The erasure that
  // follows shows that nothing else stood in its way.
  files_->SetWastebasket(nullptr);
  Erase();
  EXPECT_FALSE(HostExists(L"sweep\\a.txt"));
}

TEST_F(ErasureTest, IdentitiesAreTheFileSystemsOwn) {
  EXPECT_NE(keep_.inode, sweep_.inode);
  EXPECT_EQ(keep_.device, sweep_.device);
  EXPECT_EQ(sweep_.size, 10);
  EXPECT_FALSE(files_->SameFile(kKeep, kSweep));
  EXPECT_TRUE(files_->SameFile(kSweep, "C:\\Sweep\\..\\SWEEP\\A.TXT"));
  FileHandle h = files_->OpenRead(kSweep);
  // The identity through an open handle must equal the one through the path, or files could not be
  // compared by handle and erased by name.
  EXPECT_EQ(files_->IdentifyOpen(h), sweep_);
  files_->Close(h);
  // Write time in ns since 1970: within a day of now.
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // FILETIME counts steps of 100 ns from 1601. The subtraction moves the start to 1970 and the
  // factor 100 gives ns, so 10,000,000 steps become 1,000,000,000 ns.
  const int64_t now_ns =
      (static_cast<int64_t>((uint64_t(now.dwHighDateTime) << 32) |
                            now.dwLowDateTime) -
       116444736000000000LL) *
      100;
  EXPECT_LT(std::llabs(now_ns - sweep_.mtime_ns), 86400LL * 1000000000LL);
  // A drive's root has an identity too, while a missing file gives none instead of raising.
  EXPECT_TRUE(files_->Identify("c:\\"));
  EXPECT_FALSE(files_->Identify("c:\\ref\\missing.txt"));
}

TEST_F(ErasureTest, RmDirRefusals) {
  MakeFolder(L"empty");
  files_->ChDir("c:\\empty");
  // The folder is empty, so only its being the current directory refuses it, with 16. The ChDir to
  // the root lifts that for the last RmDir.
  EXPECT_EQ(CodeOf([&] { files_->RmDir("c:\\empty"); }), 16);
  files_->ChDir("c:\\");
  EXPECT_EQ(CodeOf([&] { files_->RmDir("c:\\ref"); }), 5);
  EXPECT_EQ(CodeOf([&] { files_->RmDir("c:\\missing"); }), 3);
  // A file where a folder is asked for counts as a missing path, 3, like a name that is not there.
  EXPECT_EQ(CodeOf([&] { files_->RmDir("c:\\ref\\a.txt"); }), 3);
  files_->RmDir("c:\\empty");
  EXPECT_FALSE(HostExists(L"empty"));
}

}  // namespace
}  // namespace dupereap::win32::testing
