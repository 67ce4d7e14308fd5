/*
 * Checks the lexical rules for host paths with tables of cases: how a path splits into names,
 * which drive holds those names most closely, and when an entry on the way still allows a DOS
 * form. No disk is read: the drives' folders come from a map, and names are compared exactly,
 * letter case included.
 */
#include "dos/host_path_rules.h"

#include <gtest/gtest.h>

#include <map>

namespace dupereap {
namespace {

using Names = std::vector<std::string>;

TEST(HostPathRulesTest, NamesAreTakenApartLexicallyAndRefuseDotDot) {
  struct Case {
    std::string path;
    std::optional<Names> names;
  } cases[] = {
      {"/", Names{}},
      {"/home//me/./x", Names{"home", "me", "x"}},
      {"home/me/", Names{"home", "me"}},
      {"/home/../etc", std::nullopt},
      {"/a/..b/c..", Names{"a", "..b", "c.."}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostPathNames<char>(c.path, '/'), c.names) << c.path;
  }
  // Starting at offset 4 skips the `\\?\` prefix, which would otherwise yield "?" as a name; "C:"
  // comes out as an ordinary first name.
  EXPECT_EQ(HostPathNames<wchar_t>(L"\\\\?\\C:\\a\\.\\b", L'\\', 4),
            (std::vector<std::wstring>{L"C:", L"a", L"b"}));
}

TEST(HostPathRulesTest, TheDriveThatHoldsThePathMostCloselyWins) {
  const std::map<char, std::optional<Names>> roots = {
      {'c', Names{}},
      {'d', Names{"srv", "data"}},
      {'e', Names{"srv"}},
      {'f', std::nullopt},  // its folder cannot be had
      {'g', Names{"srv", "data"}},  // the same folder as d: the first wins
  };
  // `at` throws for a letter without an entry, so a drive whose folder cannot be had is listed
  // with nullopt, as 'f' is.
  const auto root_of = [&](char l) { return roots.at(l); };
  const auto same = [](const std::string& a, const std::string& b) {
    return a == b;
  };
  const std::vector<char> all = {'c', 'd', 'e', 'f', 'g'};
  struct Case {
    Names path;
    std::vector<char> letters;
    std::optional<std::pair<char, size_t>> drive;
  } cases[] = {
      {{"srv", "data", "x"}, all, std::make_pair('d', size_t{2})},
      {{"srv", "other"}, all, std::make_pair('e', size_t{1})},
      {{"home"}, all, std::make_pair('c', size_t{0})},
      {{"srv", "data"}, {'e', 'g'}, std::make_pair('g', size_t{2})},
      {{"home"}, {'d', 'f'}, std::nullopt},
      {{"srv"}, {'d'}, std::nullopt},  // a path above the drive's folder
  };
  // In the first case c matches with 0 names, d replaces it with 2, e's 1 is fewer, and g's 2 only
  // ties, so d stays.
  for (const Case& c : cases) {
    EXPECT_EQ(ClosestDrive(c.letters, c.path, root_of, same), c.drive);
  }
}

TEST(HostPathRulesTest, EveryNameButTheLastIsAFolderAndTheLastToWhereAsked) {
  struct Case {
    bool found, folder, last, folder_only, on_the_way;
  } cases[] = {
      {false, false, true, false, false}, {true, false, true, false, true},
      {true, false, false, false, false}, {true, false, true, true, false},
      {true, true, false, false, true},   {true, true, true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EntryOnTheWay(c.found, c.folder, c.last, c.folder_only),
              c.on_the_way);
  }
}

}  // namespace
}  // namespace dupereap
