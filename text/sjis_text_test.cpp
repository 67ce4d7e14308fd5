#include "text/sjis_text.h"

#include <gtest/gtest.h>

#include "text/cp932.h"

namespace dupereap {
namespace {

// 表 is 0x95 0x5C: its second byte is a backslash. モ is 0x83 0x82.
const std::string kHyo = "\x95\x5C";
const std::string kMemo = Sjis("メモ");

TEST(SjisText, LeadBytesAreTheTwoRanges) {
  for (int b = 0; b < 256; ++b) {
    bool expected = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(IsLeadByte(static_cast<unsigned char>(b)), expected) << b;
  }
}

TEST(SjisText, OwnBackslashAtTheEnd) {
  struct Case {
    std::string text;
    bool expected;
  } cases[] = {
      {"c:\\work", false},
      {"c:\\", true},
      {"c:\\" + kHyo, false},                // 0x5C taken along by 0x95
      {"c:\\work\\" + kMemo + "\\", true},   // byte before is 0x82
      {"c:\\" + kHyo + "\\", true},
      {"", false},
      {"\\", true},
      {"a\x81", false},                      // lone lead byte at the end
      {"\x81\\\\", true},                    // lead takes one, next stands
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EndsWithOwnBackslash(c.text), c.expected) << c.text;
  }
}

TEST(SjisText, FolderPartStepsOverDoubleByteCharacters) {
  struct Case {
    std::string path, expected;
  } cases[] = {
      {"c:\\work\\old", "c:\\work\\"},
      {"c:\\a", "c:\\"},
      {"c:\\work\\OLD\\TMP", "c:\\work\\OLD\\"},
      {"c:\\" + kHyo, "c:\\"},
      {"c:\\" + kHyo + "\\X.TXT", "c:\\" + kHyo + "\\"},
      {"c:\\work\\" + kMemo + "\\", "c:\\work\\" + kMemo + "\\"},
      {"d:foo", "d:"},
      {"plain", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderPart(c.path), c.expected) << c.path;
  }
}

TEST(SjisText, UpperCaseFoldsEveryByteLowerCaseOnlySingleBytes) {
  // ア is 0x83 0x41 and ム is 0x83 0x80; "ａ"-like second bytes in a..z exist
  // too: 0x82 0x61 is Ａ (full width A).
  const std::string wide_a = "\x82\x61";
  EXPECT_EQ(UpperCase("c:\\work\\a.txt"), "C:\\WORK\\A.TXT");
  EXPECT_EQ(UpperCase(wide_a), "\x82\x41");  // folded: single bytes only
  EXPECT_EQ(LowerCase("C:\\WORK\\" + wide_a + "B"),
            "c:\\work\\" + wide_a + "b");
  const std::string album = Sjis("アルバム");
  EXPECT_EQ(LowerCase("C:\\" + album), "c:\\" + album);
  EXPECT_EQ(LowerCase("\x83\x41"), "\x83\x41");
}

TEST(SjisText, EqualIgnoringCase) {
  EXPECT_TRUE(EqualIgnoringCase("c:\\Work\\a.TXT", "C:\\WORK\\A.txt"));
  EXPECT_FALSE(EqualIgnoringCase("c:\\work", "c:\\work\\"));
  EXPECT_FALSE(EqualIgnoringCase("a[", "A{"));  // only a..z fold
  // A second byte in a..z folds too: Ａ (82 61) equals 82 41.
  EXPECT_TRUE(EqualIgnoringCase("\x82\x61", "\x82\x41"));
  EXPECT_TRUE(EqualIgnoringCase("", ""));
}

TEST(SjisText, DecimalText) {
  EXPECT_EQ(DecimalText(0), "0");
  EXPECT_EQ(DecimalText(1200), "1200");
  EXPECT_EQ(DecimalText(-1), "-1");
  EXPECT_EQ(DecimalText(4294967295LL), "4294967295");
}

TEST(SjisText, SplitKeepsSecondByteBackslashInTheName) {
  auto parts = SplitAtSeparators("c:\\" + kHyo + "\\X.TXT");
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], "c:");
  EXPECT_EQ(parts[1], kHyo);
  EXPECT_EQ(parts[2], "X.TXT");

  auto slashes = SplitAtSeparators("c:/a\\b/");
  ASSERT_EQ(slashes.size(), 4u);
  EXPECT_EQ(slashes[3], "");
  EXPECT_EQ(SplitAtSeparators("").size(), 1u);
}

}  // namespace
}  // namespace dupereap
