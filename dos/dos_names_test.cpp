#include "dos/dos_names.h"

#include <gtest/gtest.h>

#include "text/cp932.h"

namespace dupereap {
namespace {

TEST(DosNameOfHostNameTest, ConvertsNamesThatRoundTrip) {
  EXPECT_EQ(DosNameOfHostName("A.TXT"), "A.TXT");
  EXPECT_EQ(DosNameOfHostName("メモ.txt"), Sjis("メモ.txt"));
  EXPECT_EQ(DosNameOfHostName("表"), std::string("\x95\x5C"));
  EXPECT_EQ(DosNameOfHostName("～"), std::string("\x81\x60"));
  EXPECT_EQ(DosNameOfHostName(".profile"), ".profile");
}

TEST(DosNameOfHostNameTest, LeavesOutWhatCouldNameAnotherFile) {
  const char* left_out[] = {
      "caf\xC3\xA9",       // no CP932 form
      "\xE3\x80\x9C.txt",  // WAVE DASH: comes back as FULLWIDTH TILDE
      "\xC2\xA5.txt",      // YEN SIGN: would become a backslash
      "\xFF\xFE",          // not UTF-8
      "a\\b",
      "a/b",
      "a:b",
      "a*b",
      "a?b",
      "a\"b",
      "a<b",
      "a>b",
      "a|b",
      "a\x01"
      "b",
      "tab\there",
      "a\x7F",
      "nul",
      "NUL",
      "Nul",
      ".",
      "..",
      "",
  };
  for (const char* name : left_out) {
    EXPECT_FALSE(DosNameOfHostName(name)) << name;
  }
}

TEST(MatchesDosPatternTest, DosMeanings) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"A.TXT", "*.*", true},       {"README", "*.*", true},
      {".", "*.*", true},           {"a.txt", "A.TXT", true},
      {"A.TXT", "*.TXT", true},     {"A.TXT", "*.doc", false},
      {"AB.TXT", "?.TXT", false},   {"A.TXT", "?.TXT", true},
      {"README", "README.*", true}, {"A.TXT", "A", false},
      {"A.TXT", "B.TXT", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.name, c.pattern), c.match)
        << c.name << " ~ " << c.pattern;
  }
  // A double-byte character is one character for '?'.
  EXPECT_TRUE(MatchesDosPattern(Sjis("表.TXT"), "?.TXT"));
  EXPECT_FALSE(MatchesDosPattern(Sjis("表.TXT"), "??.TXT"));
}

TEST(NameKeyTest, FoldsEveryByteAtoZAsTheRunDoes) {
  EXPECT_EQ(NameKey("a.Txt"), NameKey("A.TXT"));
  // The run's case-blind test folds second bytes too, so the view must
  // treat these two as one name.
  EXPECT_EQ(NameKey("\x83\x61"), NameKey("\x83\x41"));
}

}  // namespace
}  // namespace dupereap
