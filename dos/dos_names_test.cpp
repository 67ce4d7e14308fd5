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
      "caf\xC3\xA9",           // no CP932 form
      "\xC2\xA5.txt",          // YEN SIGN: would become a backslash
      "a\xC2\xA5",             // YEN SIGN at the end: a trailing separator
      "\xE2\x80\xBE.txt",      // OVERLINE: would become '~'
      "\xE3\x80\x9C\xC2\xA5",  // a JIS form makes no YEN SIGN pass
      "\xE3\x80",              // WAVE DASH cut short
      "\xFF\xE3\x80\x9C",      // WAVE DASH after a byte that is no UTF-8
      "\xFF\xFE",              // not UTF-8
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

TEST(DosNameOfHostNameTest, JisFormsTakeTheBytePairOfTheirTwin) {
  // The characters whose CP932 byte pair converts back to another one:
  // the form Linux input methods type, the Windows twin the pair comes
  // back as, and the pair.
  struct Case {
    const char* jis;
    const char* twin;
    const char* pair;
  } cases[] = {
      {"\xE3\x80\x9C", "\xEF\xBD\x9E", "\x81\x60"},  // 〜 ～
      {"\xE2\x88\x92", "\xEF\xBC\x8D", "\x81\x7C"},  // − －
      {"\xE2\x80\x94", "\xE2\x80\x95", "\x81\x5C"},  // — ―
      {"\xE2\x80\x96", "\xE2\x88\xA5", "\x81\x61"},  // ‖ ∥
      {"\xC2\xA2", "\xEF\xBF\xA0", "\x81\x91"},      // ¢ ￠
      {"\xC2\xA3", "\xEF\xBF\xA1", "\x81\x92"},      // £ ￡
      {"\xC2\xAC", "\xEF\xBF\xA2", "\x81\xCA"},      // ¬ ￢
  };
  for (const Case& c : cases) {
    const std::string pair = c.pair;
    // This machine's CP932 agrees: the twin converts both ways to the pair,
    // the JIS form only one way.
    EXPECT_EQ(Utf8ToCp932(c.twin), pair) << c.twin;
    EXPECT_EQ(Cp932ToUtf8(pair), std::string(c.twin)) << c.twin;
    EXPECT_FALSE(Utf8ToCp932(c.jis)) << c.jis;
    for (const char* form : {c.jis, c.twin}) {
      const std::string f = form;
      EXPECT_EQ(DosNameOfHostName(f), pair) << f;
      EXPECT_EQ(DosNameOfHostName("a" + f + ".jpg"), "a" + pair + ".jpg") << f;
      EXPECT_EQ(DosNameOfHostName(f + f + "\xE8\xA1\xA8"),
                pair + pair + "\x95\x5C")
          << f;
    }
  }
  EXPECT_EQ(DosNameOfHostName("旅行\xE3\x80\x9C京都.jpg"),
            Sjis("旅行～京都.jpg"));
  EXPECT_EQ(DosNameOfHostName("\xE2\x88\x92マイナス.jpg"),
            Sjis("－マイナス.jpg"));
  EXPECT_EQ(DosNameOfHostName("夏休み～沖縄.jpg"), Sjis("夏休み～沖縄.jpg"));
  // Both forms in one name, and a JIS form beside other characters that
  // round-trip.
  EXPECT_EQ(DosNameOfHostName("\xE3\x80\x9C\xEF\xBD\x9E\xC2\xA2x"),
            std::string("\x81\x60\x81\x60\x81\x91x"));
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
