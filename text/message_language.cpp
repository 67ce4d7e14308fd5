/*
 * Picks the message language from four locale variables and keeps the choice in one process-wide
 * atomic. LanguageOfEnvironment only gathers the variables and hands them to the rule in
 * LanguageOfLocale. Neither stores the result, so a caller has to pass it to SetMessageLanguage
 * before CurrentMessageLanguage reports it.
 */
#include "text/message_language.h"

#include <atomic>
#include <cstdlib>
#include <string_view>

namespace dupereap {

namespace {

std::atomic<MessageLanguage> current{MessageLanguage::kJapanese};

bool Named(const char* value) { return value != nullptr && *value != '\0'; }

// The language part of a locale name: what comes before '_', '.' or '@'.
std::string_view LanguagePart(std::string_view locale) {
  return locale.substr(0, locale.find_first_of("_.@"));
}

bool IsCLocale(std::string_view locale) {
  const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
  return name == "C" || name == "POSIX";
}

}  // namespace

MessageLanguage LanguageOfLocale(const LocaleVariables& v) {
  const char* locale = Named(v.lc_all)        ? v.lc_all
                       : Named(v.lc_messages) ? v.lc_messages
                       : Named(v.lang)        ? v.lang
                                              : "C";
  // Tested before LANGUAGE is looked at, so LANG=C.UTF-8 with LANGUAGE=en stays Japanese.
  if (IsCLocale(locale)) return MessageLanguage::kJapanese;
  std::string_view decides = locale;
  if (Named(v.language)) {
    // Its first entry, as gettext reads the list (empty entries skipped).
    std::string_view list = v.language;
    while (!list.empty() && list.front() == ':') list.remove_prefix(1);
    // A list of colons alone, such as "::", is empty by now and leaves the decision to the locale.
    // Otherwise "en_US:de" gives "en_US".
    if (!list.empty()) decides = list.substr(0, list.find(':'));
  }
  return LanguagePart(decides) == "en" ? MessageLanguage::kEnglish
                                       : MessageLanguage::kJapanese;
}

MessageLanguage LanguageOfEnvironment() {
  return LanguageOfLocale({std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                           std::getenv("LANG"), std::getenv("LANGUAGE")});
}

void SetMessageLanguage(MessageLanguage language) { current = language; }

MessageLanguage CurrentMessageLanguage() { return current; }

}  // namespace dupereap
