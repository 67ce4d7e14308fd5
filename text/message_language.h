// The language of the program's texts: the designed Japanese, or English
// under an English locale. Decided once from the environment by the
// programs' main (nothing else reads the environment for it: the engine
// and the tests run in the language set for them) and read by the lookups
// of translated_text.h.
#pragma once

namespace dupereap {

enum class MessageLanguage { kJapanese, kEnglish };

// The locale variables as the environment holds them (null when unset).
struct LocaleVariables {
  const char* lc_all = nullptr;
  const char* lc_messages = nullptr;
  const char* lang = nullptr;
  const char* language = nullptr;
};

// The one rule: the first non-empty of LC_ALL, LC_MESSAGES, LANG names the
// locale. C or POSIX (with or without a codeset, C.UTF-8) means Japanese
// whatever LANGUAGE says, as gettext ignores LANGUAGE under the C locale.
// Otherwise the first entry of a non-empty LANGUAGE, else the locale,
// decides: English when its language part is "en" (en, en_US.UTF-8,
// en_GB@euro). No locale named at all is the C locale. Whether the system
// has the locale generated does not matter: setlocale is never asked.
MessageLanguage LanguageOfLocale(const LocaleVariables& variables);

// The rule applied to this process's environment, for the programs' main.
MessageLanguage LanguageOfEnvironment();

// The language every lookup answers in from now on; Japanese until set.
void SetMessageLanguage(MessageLanguage language);
MessageLanguage CurrentMessageLanguage();

}  // namespace dupereap
