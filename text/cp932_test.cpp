#include "text/cp932.h"

#include <gtest/gtest.h>

namespace dupereap {
namespace {

TEST(Cp932, RoundTripsJapaneseNames) {
  for (const char* name : {"表", "メモ", "アルバム", "abc.TXT", "ﾊﾝｶｸ", ""}) {
    auto cp932 = Utf8ToCp932(name);
    ASSERT_TRUE(cp932) << name;
    auto back = Cp932ToUtf8(*cp932);
    ASSERT_TRUE(back) << name;
    EXPECT_EQ(*back, name);
  }
  EXPECT_EQ(*Utf8ToCp932("表"), "\x95\x5C");
}

TEST(Cp932, RefusesWhatHasNoExactForm) {
  // Not in CP932; invalid UTF-8; a lone lead byte; an unassigned code.
  for (const char* utf8 : {"😀", "é", "\xFF\xFE", "Ω≠ü"}) {
    EXPECT_FALSE(Utf8ToCp932(utf8)) << utf8;
  }
  EXPECT_FALSE(Cp932ToUtf8("\x81"));
  EXPECT_FALSE(Cp932ToUtf8("\x85\x40"));  // unassigned row
}

TEST(Cp932, RefusesCodesThatDoNotComeBackTheSame) {
  // NEC-selected IBM extensions (0xED40...) map to the same characters as the
  // IBM extensions (0xFA5C...); only one of each pair converts back to itself,
  // so the other must be refused or two names would fold into one.
  int refused = 0;
  for (int second = 0x40; second <= 0xFC; ++second) {
    std::string code = {'\xED', static_cast<char>(second)};
    auto utf8 = Cp932ToUtf8(code);
    if (!utf8) {
      ++refused;
      continue;
    }
    EXPECT_EQ(*Utf8ToCp932(*utf8), code);
  }
  EXPECT_GT(refused, 0);
}

// Text that is ASCII alone is taken as it is; beside a double-byte
// character, where the whole text goes through the conversion tables, every
// ASCII byte still comes out as itself.
TEST(Cp932, AsciiIsTheSameBytesAloneAndAmongOtherCharacters) {
  const std::string kanji = *Utf8ToCp932("表");
  for (int b = 1; b < 0x80; ++b) {
    const std::string ascii(1, static_cast<char>(b));
    SCOPED_TRACE(b);
    EXPECT_EQ(Utf8ToCp932(ascii), ascii);
    EXPECT_EQ(Cp932ToUtf8(ascii), ascii);
    EXPECT_EQ(Utf8ToCp932(ascii + "表"), ascii + kanji);
    EXPECT_EQ(Cp932ToUtf8(ascii + kanji), ascii + "表");
    EXPECT_EQ(ToUtf8ForDisplay(ascii + kanji), ascii + "表");
  }
}

TEST(Cp932, DisplayReplacesWhatDoesNotConvert) {
  EXPECT_EQ(ToUtf8ForDisplay(Sjis("表")), "表");
  EXPECT_EQ(ToUtf8ForDisplay("a\x85\x40" "b"), "a\xEF\xBF\xBD" "b");
}

}  // namespace
}  // namespace dupereap
