#include "text/message_language.h"

#include <gtest/gtest.h>

namespace dupereap {
namespace {

constexpr MessageLanguage kJa = MessageLanguage::kJapanese;
constexpr MessageLanguage kEn = MessageLanguage::kEnglish;

struct Case {
  const char* lc_all;
  const char* lc_messages;
  const char* lang;
  const char* language;
  MessageLanguage expected;
};

TEST(MessageLanguage, RuleOfTheLocaleVariables) {
  const Case cases[] = {
      // Nothing set: the C locale.
      {nullptr, nullptr, nullptr, nullptr, kJa},
      {"", "", "", "", kJa},
      // The locale alone.
      {nullptr, nullptr, "en_US.UTF-8", nullptr, kEn},
      {nullptr, nullptr, "en", nullptr, kEn},
      {nullptr, nullptr, "en_GB@euro", nullptr, kEn},
      {nullptr, nullptr, "en.UTF-8", nullptr, kEn},
      {nullptr, nullptr, "ja_JP.UTF-8", nullptr, kJa},
      {nullptr, nullptr, "de_DE", nullptr, kJa},
      {nullptr, nullptr, "C.UTF-8", nullptr, kJa},
      {nullptr, nullptr, "POSIX", nullptr, kJa},
      // Not a language "en" by its first letters.
      {nullptr, nullptr, "eng", nullptr, kJa},
      {nullptr, nullptr, "EN_US", nullptr, kJa},
      // LC_ALL before LC_MESSAGES before LANG.
      {"ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8", nullptr, kJa},
      {"en_US.UTF-8", "ja_JP.UTF-8", "C", nullptr, kEn},
      {nullptr, "en_US.UTF-8", "ja_JP.UTF-8", nullptr, kEn},
      {nullptr, "de_DE", "en_US.UTF-8", nullptr, kJa},
      // Empty values are skipped, not taken as the C locale.
      {"", "", "en_US.UTF-8", nullptr, kEn},
      {"", "en_GB", "C", nullptr, kEn},
      // C, POSIX, C.UTF-8 mean Japanese whatever LANGUAGE says.
      {"C", nullptr, "en_US.UTF-8", "en", kJa},
      {nullptr, nullptr, "C.UTF-8", "en_US:en", kJa},
      {nullptr, "POSIX", nullptr, "en", kJa},
      {nullptr, nullptr, nullptr, "en", kJa},
      {"C.UTF-8", nullptr, nullptr, "en", kJa},
      // Otherwise LANGUAGE's first entry decides over the locale.
      {nullptr, nullptr, "de_DE.UTF-8", "en_US:de", kEn},
      {nullptr, nullptr, "en_US.UTF-8", "ja:en", kJa},
      {nullptr, nullptr, "en_US.UTF-8", "de", kJa},
      {nullptr, nullptr, "ja_JP.UTF-8", "en", kEn},
      {nullptr, nullptr, "de_DE", ":en", kEn},
      // An empty LANGUAGE leaves it to the locale.
      {nullptr, nullptr, "en_US.UTF-8", "", kEn},
      {nullptr, nullptr, "ja_JP.UTF-8", "", kJa},
  };
  for (const Case& c : cases) {
    const LocaleVariables v{c.lc_all, c.lc_messages, c.lang, c.language};
    auto shown = [](const char* s) { return s ? '"' + std::string(s) + '"' : std::string("unset"); };
    EXPECT_EQ(LanguageOfLocale(v), c.expected)
        << "LC_ALL=" << shown(c.lc_all) << " LC_MESSAGES=" << shown(c.lc_messages)
        << " LANG=" << shown(c.lang) << " LANGUAGE=" << shown(c.language);
  }
}

}  // namespace
}  // namespace dupereap
