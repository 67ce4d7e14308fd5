#include "dos/file_identity.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace dupereap {
namespace {

// A host file as compared earlier, and the same one changed in one way or
// another, with what each question must then answer.
constexpr FileIdentity kSeen{7, 42, 1000, 5'000'000'123, 6'000'000'456};

struct Case {
  const char* change;
  FileIdentity now;
  bool same_host_file;
  bool same_file_and_content;
  bool unchanged_since;  // with no reset of its own
  bool same_inode_and_content_on_other_devices;
};

FileIdentity With(void (*change)(FileIdentity&)) {
  FileIdentity id = kSeen;
  change(id);
  return id;
}

TEST(FileIdentityTest, EachQuestionAsksExactlyItsFields) {
  // kSeen with the fields named changed: device, inode, size, mtime, ctime.
  const Case cases[] = {
      {"nothing", {7, 42, 1000, 5'000'000'123, 6'000'000'456},
       true, true, true, false},
      {"device", {8, 42, 1000, 5'000'000'123, 6'000'000'456},
       false, false, false, true},
      {"inode", {7, 43, 1000, 5'000'000'123, 6'000'000'456},
       false, false, false, false},
      {"size", {7, 42, 999, 5'000'000'123, 6'000'000'456},
       true, false, false, false},
      {"mtime", {7, 42, 1000, 5'000'000'124, 6'000'000'456},
       true, false, false, false},
      {"ctime", {7, 42, 1000, 5'000'000'123, 6'000'000'457},
       true, true, false, false},
      {"device, ctime", {8, 42, 1000, 5'000'000'123, 6'000'000'457},
       false, false, false, true},
      {"device, size", {8, 42, 999, 5'000'000'123, 6'000'000'456},
       false, false, false, false},
      {"device, mtime", {8, 42, 1000, 5'000'000'124, 6'000'000'456},
       false, false, false, false},
      {"device, inode", {8, 43, 1000, 5'000'000'123, 6'000'000'456},
       false, false, false, false},
  };
  struct NoReset {
    int64_t ctime_before_ns, ctime_after_ns;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    EXPECT_EQ(SameHostFile(c.now, kSeen), c.same_host_file);
    EXPECT_EQ(SameHostFile(kSeen, c.now), c.same_host_file);
    EXPECT_EQ(SameFileAndContent(c.now, kSeen), c.same_file_and_content);
    EXPECT_EQ(SameFileAndContent(kSeen, c.now), c.same_file_and_content);
    EXPECT_EQ(UnchangedSince(c.now, kSeen, static_cast<NoReset*>(nullptr)),
              c.unchanged_since);
    EXPECT_EQ(SameInodeAndContentOnOtherDevices(c.now, kSeen),
              c.same_inode_and_content_on_other_devices);
    EXPECT_EQ(SameInodeAndContentOnOtherDevices(kSeen, c.now),
              c.same_inode_and_content_on_other_devices);
  }
}

// This layer's own attribute reset stamps the change time: the file is
// still the one compared only when the reset was made on that very file as
// it was, and nothing came after it.
TEST(FileIdentityTest, UnchangedSinceExceptsOnlyTheOwnResetOfTheFileAsItWas) {
  struct OwnReset {
    int64_t ctime_before_ns, ctime_after_ns;
  };
  const FileIdentity reset = With([](FileIdentity& i) { i.ctime_ns += 10; });
  const FileIdentity reset_then_written = With([](FileIdentity& i) {
    i.ctime_ns += 10;
    i.mtime_ns += 10;
  });
  const OwnReset of_the_file{kSeen.ctime_ns, reset.ctime_ns};
  const OwnReset of_an_earlier_state{kSeen.ctime_ns - 1, reset.ctime_ns};
  const OwnReset then_changed_again{kSeen.ctime_ns, reset.ctime_ns - 1};
  struct ResetCase {
    const char* what;
    FileIdentity now;
    const OwnReset* own_reset;
    bool unchanged;
  };
  const ResetCase cases[] = {
      {"the reset's stamp", reset, &of_the_file, true},
      {"no reset noted", reset, nullptr, false},
      {"a reset of the file as it was not compared", reset,
       &of_an_earlier_state, false},
      {"a change after the reset", reset, &then_changed_again, false},
      {"written after the reset", reset_then_written, &of_the_file, false},
      {"unstamped, reset noted", kSeen, &of_the_file, true},
  };
  for (const ResetCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(UnchangedSince(c.now, kSeen, c.own_reset), c.unchanged);
  }
}

TEST(FileIdentityTest, SameHostFileAsStatAsksDeviceAndInode) {
  struct Stat {
    unsigned long st_dev;
    unsigned long st_ino;
  };
  EXPECT_TRUE(SameHostFileAsStat(kSeen, Stat{7, 42}));
  EXPECT_FALSE(SameHostFileAsStat(kSeen, Stat{8, 42}));
  EXPECT_FALSE(SameHostFileAsStat(kSeen, Stat{7, 43}));
}

}  // namespace
}  // namespace dupereap
