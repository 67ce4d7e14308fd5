#include "text/translated_text.h"

#include <gtest/gtest.h>

#include "text/cp932.h"
#include "text/message_language.h"

namespace dupereap {
namespace {

class TranslatedText : public ::testing::Test {
 protected:
  ~TranslatedText() override { SetMessageLanguage(MessageLanguage::kJapanese); }
};

TEST_F(TranslatedText, JapaneseIsTheDesignedTextEnglishTheCatalogs) {
  struct Case {
    const char* designed;
    const char* english;
  };
  const Case cases[] = {
      {"開始", "Start"},
      {"%1を削除しました", "Deleted %1"},
      {"ファイルが見つかりません", "File not found"},
      {"。", "."},
  };
  for (const Case& c : cases) {
    SetMessageLanguage(MessageLanguage::kJapanese);
    EXPECT_EQ(Tr(c.designed), Sjis(c.designed));
    EXPECT_EQ(TrUtf8(c.designed), c.designed);
    SetMessageLanguage(MessageLanguage::kEnglish);
    EXPECT_EQ(Tr(c.designed), c.english);
    EXPECT_EQ(TrUtf8(c.designed), c.english);
    // Back and forth: each language keeps its own text.
    SetMessageLanguage(MessageLanguage::kJapanese);
    EXPECT_EQ(Tr(c.designed), Sjis(c.designed));
  }
}

TEST_F(TranslatedText, TextWithoutEntryStaysAsDesigned) {
  SetMessageLanguage(MessageLanguage::kEnglish);
  EXPECT_EQ(Tr("未翻訳のテキスト"), Sjis("未翻訳のテキスト"));
}

// Every English text has a Shift-JIS form: Tr would stop the program at
// the first that has none.
TEST_F(TranslatedText, EveryEnglishTextConvertsToShiftJis) {
  const MoCatalog& catalog = EnglishCatalog();
  for (uint32_t i = 1; i < catalog.Size(); ++i) {
    EXPECT_TRUE(Utf8ToCp932(catalog.Translation(i))) << catalog.Original(i);
    EXPECT_TRUE(Utf8ToCp932(catalog.Original(i))) << catalog.Original(i);
  }
}

TEST(FillIn, ValuesGoWhereThePatternSaysAsTheyStand) {
  struct Case {
    std::string pattern;
    std::vector<std::string> values;
    std::string expected;
  };
  const std::string dos_path = Sjis("c:\\表\\A.TXT");  // 表: second byte 0x5C
  const Case cases[] = {
      {Sjis("%1を削除しました"), {dos_path}, dos_path + Sjis("を削除しました")},
      {"Deleted %1", {dos_path}, "Deleted " + dos_path},
      {Sjis("%1と%2は同じファイルです"), {"A", "B"}, Sjis("AとBは同じファイルです")},
      {"%2 after %1", {"A", "B"}, "B after A"},
      // A value's own "%1" is not filled in again.
      {"Deleted %1", {"c:\\%1%2.TXT"}, "Deleted c:\\%1%2.TXT"},
      // A number with no value is dropped; a lone '%' stays.
      {"%1 %3 100%", {"A"}, "A  100%"},
      {Sjis("比較元%1件検索しました"), {"12"}, Sjis("比較元12件検索しました")},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> views(c.values.begin(), c.values.end());
    std::string text;
    switch (views.size()) {
      case 1: text = FillIn(c.pattern, {views[0]}); break;
      case 2: text = FillIn(c.pattern, {views[0], views[1]}); break;
    }
    EXPECT_EQ(text, c.expected) << c.pattern;
  }
}

// A double-byte character is stepped over whole: its second byte is never
// read as a '%' of the pattern's own (CP932 second bytes start at 0x40, so
// the test builds one from a lead byte and "%1" as a malformed text would).
TEST(FillIn, SecondByteNeverStartsAPlaceholder) {
  const std::string pattern = std::string("\x81%1", 3);
  EXPECT_EQ(FillIn(pattern, {"X"}), std::string("\x81%1", 3));
}

}  // namespace
}  // namespace dupereap
