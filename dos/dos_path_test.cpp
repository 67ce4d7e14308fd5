/*
 * Checks with tables of cases that paths are split at the right bytes, that malformed ones are
 * refused, and that dots resolve without leaving the drive. The resolving cases go through
 * ParseDosPath first, so they depend on the parser too.
 */
#include "dos/dos_path.h"

#include <gtest/gtest.h>

#include "text/cp932.h"

namespace dupereap {
namespace {

using Names = std::vector<std::string>;

TEST(ParseDosPathTest, SplitsOnlyAtSeparatorsOfTheirOwn) {
  // The second byte has the backslash's value, so a split that looked at single bytes would cut
  // this name in two.
  const std::string hyo = Sjis("表");  // 0x95 0x5C
  const std::string memo = Sjis("メモ");
  struct Case {
    std::string path;
    std::optional<char> drive;
    bool rooted;
    Names names;
    bool trailing;
  } cases[] = {
      {"c:\\work", 'c', true, {"work"}, false},
      {"c:\\", 'c', true, {}, false},
      {"C:", 'c', false, {}, false},
      {"d:foo\\bar", 'd', false, {"foo", "bar"}, false},
      {"\\foo", std::nullopt, true, {"foo"}, false},
      {"foo/bar\\baz", std::nullopt, false, {"foo", "bar", "baz"}, false},
      {"c:\\" + hyo, 'c', true, {hyo}, false},
      {"c:\\" + hyo + "\\X.TXT", 'c', true, {hyo, "X.TXT"}, false},
      {"c:\\work\\" + memo + "\\", 'c', true, {"work", memo}, true},
      {"c:\\work\\", 'c', true, {"work"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<ParsedDosPath> p = ParseDosPath(c.path);
    // Stops the test here on a refused path, since the checks below read through the optional.
    ASSERT_TRUE(p);
    EXPECT_EQ(p->drive, c.drive);
    EXPECT_EQ(p->rooted, c.rooted);
    EXPECT_EQ(p->names, c.names);
    EXPECT_EQ(p->trailing_separator, c.trailing);
  }
}

TEST(ParseDosPathTest, RefusesWhatDosRefuses) {
  // In order: an empty name in the middle, an empty name before the end, a colon inside a name, a
  // digit that is no drive letter, and a second colon after a valid drive.
  for (const char* path :
       {"c:\\a\\\\b", "c:\\\\", "c:\\a:b", "1:\\a", "a:b:c"}) {
    EXPECT_FALSE(ParseDosPath(path)) << path;
  }
}

TEST(ResolveNamesTest, DotsStayInsideTheDrive) {
  const Names cwd = {"work", "old"};
  struct Case {
    std::string path;
    Names expected;
  } cases[] = {
      {"a", {"work", "old", "a"}}, {".\\a", {"work", "old", "a"}},
      {"..\\a", {"work", "a"}},    {"..\\..\\..\\..\\a", {"a"}},
      {"\\..\\..\\x", {"x"}},      {"c:\\..", {}},
      {"c:..", {"work"}},          {"\\a\\.\\b\\..\\c", {"a", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The optional is read unchecked, so a path added to this table must be one that ParseDosPath
    // accepts.
    EXPECT_EQ(ResolveNames(*ParseDosPath(c.path), cwd), c.expected);
  }
}

TEST(DosPathTextTest, UpperDriveAndBackslashes) {
  EXPECT_EQ(DosPathText('c', {}), "C:\\");
  EXPECT_EQ(DosPathText('d', {"work", "old"}), "D:\\work\\old");
}

}  // namespace
}  // namespace dupereap
