/*
 * Exercises the conversions between the attribute byte and its text on literal strings, so no host
 * file or extended attribute is touched.
 */
#include "dos/posix/dos_attributes.h"

#include <gtest/gtest.h>

namespace dupereap {
namespace {

TEST(DosAttribValueTest, ReadsTextAndSambaBinaryForms) {
  EXPECT_EQ(ParseDosAttrib("0x20"), 0x20);
  EXPECT_EQ(ParseDosAttrib("0x2"), 0x02);
  EXPECT_EQ(ParseDosAttrib("0X26"), 0x26);
  // Samba's binary form starts with the same text and a NUL.
  EXPECT_EQ(ParseDosAttrib(std::string("0x22\0\x04\x00\x04\x00", 9)), 0x22);
  EXPECT_FALSE(ParseDosAttrib(""));
  EXPECT_FALSE(ParseDosAttrib("0x"));
  EXPECT_FALSE(ParseDosAttrib("20"));
  // The fifth digit takes the running value to 0x12345, above 0xFFFF, so parsing stops there with
  // nothing.
  EXPECT_FALSE(ParseDosAttrib("0x123456"));
}

TEST(DosAttribValueTest, WritesTheTextForm) {
  EXPECT_EQ(FormatDosAttrib(0x20), "0x20");
  EXPECT_EQ(FormatDosAttrib(0x06), "0x6");
  EXPECT_EQ(ParseDosAttrib(FormatDosAttrib(0x37)), 0x37);
}

}  // namespace
}  // namespace dupereap
