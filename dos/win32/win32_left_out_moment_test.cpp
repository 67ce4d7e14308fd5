// When a search tells the left-out observer: as it lists the folder, before
// the search is started, as on POSIX (dos/dos_search_rules.h), so that what
// the observer raises leaves no search behind and passes through FindFirst
// as it was raised.
#include <string>

#include "dos/win32/win32_test_folder_fixture.h"

namespace dupereap::win32::testing {
namespace {

using LeftOutMomentTest = Win32ServicesTest;

struct ObserverRefused {};

TEST_F(LeftOutMomentTest, WhatTheObserverRaisesLeavesNoSearchBehind) {
  Write(W("a.txt"), "a");
  Write(W("b.txt"), "b");
  Write(W("한글.txt"), "x");  // no Shift-JIS form: left out
  auto files = Services();
  int told = 0;
  files->SetLeftOutObserver([&](const LeftOutEntry&) {
    ++told;
    throw ObserverRefused{};
  });
  SearchRec rec;
  EXPECT_THROW(files->FindFirst("c:\\*.*", faArchive, rec), ObserverRefused);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(rec.state, nullptr);
  EXPECT_EQ(files->FindNext(rec), -dos::kNoMoreFiles);

  // Without a refusal the same search finds both files.
  files->SetLeftOutObserver([&](const LeftOutEntry&) { ++told; });
  ASSERT_EQ(files->FindFirst("c:\\*.*", faArchive, rec), 0);
  EXPECT_EQ(told, 2);
  EXPECT_EQ(files->FindNext(rec), 0);
  EXPECT_EQ(files->FindNext(rec), -dos::kNoMoreFiles);
  files->FindClose(rec);
}

}  // namespace
}  // namespace dupereap::win32::testing
