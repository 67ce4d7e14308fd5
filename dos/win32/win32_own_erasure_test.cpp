// The view of a folder after this layer's own erasures in it: kept, less
// the entries erased, and still showing what another program did there.
#include <string>
#include <vector>

#include "dos/win32/folder_listing.h"
#include "dos/win32/win32_test_folder_fixture.h"

namespace dupereap::win32::testing {
namespace {

class OwnErasureTest : public Win32ServicesTest {
 protected:
  // `pairs` files in ref and sweep, alike by pairs, with settled folders,
  // and the services' identities of them. False when the test folder's
  // volume keeps no views (they are read at every use there).
  bool Prepare(int pairs) {
    for (int i = 0; i < pairs; ++i) {
      const std::string bytes = "bytes of " + std::to_string(i);
      Write(W(Ref(i).substr(3)), bytes);
      Write(W(Sweep(i).substr(3)), bytes);
    }
    Sleep(2500);  // past every racy margin: the views are kept and trusted
    files_ = Services();
    for (int i = 0; i < pairs; ++i) {
      ref_.push_back(*files_->Identify(Ref(i)));
      sweep_.push_back(*files_->Identify(Sweep(i)));
    }
    const int64_t listed = FolderListingsRead();
    files_->Identify(Sweep(0));
    return FolderListingsRead() == listed;
  }
  // As the engine erases: a plain search for the file, then the erasure.
  void EraseAsTheEngineDoes(int i) {
    ASSERT_TRUE(files_->FileExists(Sweep(i))) << Sweep(i);
    files_->EraseIfUnchanged(Sweep(i), sweep_[i], Ref(i), ref_[i]);
  }
  FolderStamp SweepStamp() const {
    FolderStamp stamp;
    EXPECT_EQ(ReadFolderStamp(Host(L"sweep"), false, stamp), 0u);
    return stamp;
  }
  static std::string Ref(int i) { return "c:\\ref\\f" + std::to_string(i) + ".txt"; }
  static std::string Sweep(int i) {
    return "c:\\sweep\\f" + std::to_string(i) + ".txt";
  }

  std::unique_ptr<FileServices> files_;
  std::vector<FileIdentity> ref_, sweep_;
};

TEST_F(OwnErasureTest, AFolderErasedFileByFileIsListedOnce) {
  constexpr int kFiles = 40;
  if (!Prepare(kFiles)) GTEST_SKIP() << "this volume keeps no folder views";
  const int64_t listed = FolderListingsRead();
  for (int i = 0; i < kFiles; ++i) EraseAsTheEngineDoes(i);
  EXPECT_EQ(FolderListingsRead() - listed, 0)
      << "the sweep folder was listed again after the layer's own erasures";
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_FALSE(HostExists(W(Sweep(i).substr(3))));
    EXPECT_FALSE(files_->FileExists(Sweep(i)));
    EXPECT_TRUE(files_->FileExists(Ref(i)));
  }
  EXPECT_EQ(Names(*files_, "c:\\sweep\\*.*", faAnyFile),
            (std::vector<std::string>{".", ".."}));
}

// Another program's new file in the same clock tick as an erasure leaves
// the folder's stamps as the erasure alone would have (modelled here: the
// disk under test stamps finer than that): the view that follows the
// erasures must still not lack it.
TEST_F(OwnErasureTest, AFileMadeInTheTickOfAnErasureIsSeen) {
  if (!Prepare(3)) GTEST_SKIP() << "this volume keeps no folder views";
  constexpr const char* kNew = "c:\\sweep\\new.txt";
  struct FilterOff {
    ~FilterOff() { SetFolderStampFilterForTests(nullptr); }
  } filter_off;
  EraseAsTheEngineDoes(0);
  const FolderStamp of_erasure = SweepStamp();
  Write(L"sweep\\new.txt", "another program's");
  const FolderStamp of_new_file = SweepStamp();
  SetFolderStampFilterForTests([&](FolderStamp& stamp) {
    if (stamp == of_new_file) stamp = of_erasure;  // the same tick
  });
  ASSERT_EQ(SweepStamp(), of_erasure);
  EraseAsTheEngineDoes(1);
  EXPECT_TRUE(files_->FileExists(kNew));
  EXPECT_TRUE(files_->Identify(kNew).has_value());
  EXPECT_TRUE(files_->HostPathOf(kNew).has_value());
  EXPECT_TRUE(files_->FileExists(Sweep(2)));
}

// A change by another program between two erasures, in a later tick,
// moves the stamps away from those the view follows: the view is listed
// again, not merely kept without the entries erased.
TEST_F(OwnErasureTest, AChangeBetweenTwoErasuresListsTheFolderAgain) {
  if (!Prepare(3)) GTEST_SKIP() << "this volume keeps no folder views";
  Write(L"sweep\\gone.txt", "another program's");
  Sleep(2500);
  files_->Identify("c:\\sweep\\gone.txt");  // listed, and settled
  ASSERT_TRUE(files_->HostPathOf("c:\\sweep\\gone.txt").has_value());
  EraseAsTheEngineDoes(0);
  Sleep(100);  // another tick
  ASSERT_TRUE(DeleteFileW(Host(L"sweep\\gone.txt").c_str()));
  EraseAsTheEngineDoes(1);
  // The name only the view could still give.
  EXPECT_FALSE(files_->HostPathOf("c:\\sweep\\gone.txt").has_value());
  EXPECT_TRUE(files_->FileExists(Sweep(2)));
}

// Another program's change inside the erasure's own call, after its walk
// found the view good and before the erasure's look at the folder: the
// stamps just before the erasure are no longer the view's, so the view is
// listed again rather than kept without the entry erased.
TEST_F(OwnErasureTest, AChangeJustBeforeTheErasureListsTheFolderAgain) {
  if (!Prepare(2)) GTEST_SKIP() << "this volume keeps no folder views";
  Write(L"sweep\\gone.txt", "another program's");
  Sleep(2500);
  EraseAsTheEngineDoes(0);  // lists the folder, now with gone.txt
  ASSERT_TRUE(files_->HostPathOf("c:\\sweep\\gone.txt").has_value());
  struct FilterOff {
    ~FilterOff() { SetFolderStampFilterForTests(nullptr); }
  } filter_off;
  const FolderStamp sweep = SweepStamp();
  int sweep_looks = 0;
  bool inside = false;
  SetFolderStampFilterForTests([&](FolderStamp& stamp) {
    if (inside || stamp.index != sweep.index || stamp.volume != sweep.volume) {
      return;
    }
    // The erasure's walk looks first, then the erasure just before the
    // handle's close.
    if (++sweep_looks != 2) return;
    inside = true;
    EXPECT_TRUE(DeleteFileW(Host(L"sweep\\gone.txt").c_str()));
    EXPECT_EQ(ReadFolderStamp(Host(L"sweep"), false, stamp), 0u);
    inside = false;
  });
  files_->EraseIfUnchanged(Sweep(1), sweep_[1], Ref(1), ref_[1]);
  EXPECT_EQ(sweep_looks, 3);
  EXPECT_FALSE(HostExists(L"sweep\\gone.txt"));
  // The name only the view could still give.
  EXPECT_FALSE(files_->HostPathOf("c:\\sweep\\gone.txt").has_value());
}

}  // namespace
}  // namespace dupereap::win32::testing
