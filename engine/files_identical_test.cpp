// Content comparison on real files: passes, yields, reads and clean-up.
#include "engine/files_identical.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/testing/fake_ports.h"
#include "engine/testing/sweep_harness.h"
#include "dos/dos_error.h"

namespace dupereap {
namespace {

using testing::CountingFileServices;
using testing::FileOp;
using testing::ScriptedYielder;
using testing::TempDrives;

// Runs the comparison on real temporary files through a counting wrapper, so a test can check the
// result along with the yields, reads and files left open. The members must stay in this order:
// they are initialized as declared, so `drives_` must exist before it makes `real_`, and `real_`
// before `files_` wraps it.
class FilesIdenticalTest : public ::testing::Test {
 protected:
  FilesIdenticalTest() : real_(drives_.MakeServices()), files_(*real_) {}

  bool Compare(const std::string& a, const std::string& b) {
    drives_.WriteFile('c', "R", a);
    drives_.WriteFile('c', "S", b);
    return FilesIdentical(files_, yielder_, "c:\\R", "c:\\S");
  }

  TempDrives drives_;
  std::unique_ptr<FileServices> real_;
  CountingFileServices files_;
  ScriptedYielder yielder_;
};

TEST_F(FilesIdenticalTest, PassesYieldsAndResults) {
  const std::string block(kCompareBlockSize, 'x');
  struct Case {
    const char* name;
    std::string reference, sweep;
    bool identical;
    int yields;  // one per pass
  };
  // Yields follow the 32768-byte passes. One full block reaches the opened size in a single pass,
  // so no extra read looks for the end; one byte more takes a second pass. Sizes 3 and 4 end the
  // comparison before any yield or read.
  const Case cases[] = {
      {"two empty files", "", "", true, 0},
      {"one equal byte", "a", "a", true, 1},
      {"exactly one block", block, block, true, 1},
      {"one block and a byte", block + "z", block + "z", true, 2},
      {"last byte differs", block + "y", block + "z", false, 2},
      {"first byte differs", "a" + block, "b" + block, false, 1},
      {"different sizes", "abc", "abcd", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counters run on across the cases, so each case is measured by difference.
    const int yields_before = yielder_.Count();
    const int reads_before = files_.Reads();
    EXPECT_EQ(Compare(c.reference, c.sweep), c.identical);
    // Exact only while the stamps settle within 40 ms, since a longer wait in StampsSettle yields
    // too.
    EXPECT_EQ(yielder_.Count() - yields_before, c.yields);
    EXPECT_EQ(files_.Reads() - reads_before, 2 * c.yields);
    EXPECT_EQ(files_.OpenFiles(), 0);
  }
}

TEST_F(FilesIdenticalTest, SameFileForBothPathsIsIdentical) {
  drives_.WriteFile('c', "R", "content");
  // FilesIdentical leaves CompareFiles at kCompared, so one file reached by two spellings is
  // opened twice and compared with itself; kPassedBy would answer false.
  EXPECT_TRUE(FilesIdentical(files_, yielder_, "c:\\R", "c:\\r"));
}

TEST_F(FilesIdenticalTest, OpenErrorsPassThroughAfterTheCleanUp) {
  drives_.WriteFile('c', "R", "x");
  drives_.WriteFile('c', "S", "x");
  // A missing reference: the sweep file is not opened.
  try {
    FilesIdentical(files_, yielder_, "c:\\MISSING", "c:\\S");
    ADD_FAILURE();
  } catch (const IOError& e) {
    EXPECT_EQ(e.Code(), dos::kFileNotFound);
  }
  EXPECT_EQ(files_.Calls(FileOp::kOpenRead, "c:\\S"), 0);
  // A locked sweep file: the reference, already open, is closed again.
  files_.FailOn(FileOp::kOpenRead, "c:\\S", dos::kSharingViolation);
  try {
    FilesIdentical(files_, yielder_, "c:\\R", "c:\\S");
    ADD_FAILURE();
  } catch (const IOError& e) {
    EXPECT_EQ(e.Code(), dos::kSharingViolation);
  }
  EXPECT_EQ(files_.OpenFiles(), 0);
}

TEST_F(FilesIdenticalTest, ReadAndCloseErrorsPassThroughAndCloseBoth) {
  drives_.WriteFile('c', "R", "same");
  drives_.WriteFile('c', "S", "same");
  files_.FailOn(FileOp::kBlockRead, "c:\\S", dos::kNotReady);
  EXPECT_THROW(FilesIdentical(files_, yielder_, "c:\\R", "c:\\S"), IOError);
  EXPECT_EQ(files_.OpenFiles(), 0);
  // Without this the read would fail again and the comparison would never reach CloseBoth.
  files_.ClearFaults();
  // A failing close of the reference still closes the sweep file, then
  // raises.
  files_.FailOn(FileOp::kClose, "c:\\R", dos::kAccessDenied);
  try {
    FilesIdentical(files_, yielder_, "c:\\R", "c:\\S");
    ADD_FAILURE();
  } catch (const IOError& e) {
    EXPECT_EQ(e.Code(), dos::kAccessDenied);
  }
  EXPECT_EQ(files_.OpenFiles(), 0);
  // One close per comparison: the first on the way out of the read error, the second after the
  // reference's close failed.
  EXPECT_EQ(files_.Calls(FileOp::kClose, "c:\\S"), 2);
}

TEST_F(FilesIdenticalTest, ErrorRaisedInsideAYieldClosesBothFiles) {
  drives_.WriteFile('c', "R", "same");
  drives_.WriteFile('c', "S", "same");
  // The first yield comes after both opens, so both files are open when the error leaves.
  yielder_.At(1, [] { throw std::runtime_error("event failed"); });
  EXPECT_THROW(FilesIdentical(files_, yielder_, "c:\\R", "c:\\S"),
               std::runtime_error);
  EXPECT_EQ(files_.OpenFiles(), 0);
}

}  // namespace
}  // namespace dupereap
