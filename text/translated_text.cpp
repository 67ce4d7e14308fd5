/*
 * Looks up each literal in the current language and caches the result by language and by the
 * literal's address. TrUtf8 fills the UTF-8 maps; Tr converts what TrUtf8 returns and fills the
 * Shift-JIS maps. One mutex guards them all. FillIn uses none of this and only puts values into a
 * finished pattern.
 */
#include "text/translated_text.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "text/cp932.h"
#include "text/english_catalog.h"
#include "text/message_language.h"
#include "text/sjis_text.h"

namespace dupereap {

namespace {

struct TextCache {
  std::mutex lock;
  // Per language, by the literal's address: Shift-JIS and UTF-8 texts.
  std::unordered_map<const char*, std::string> sjis[2];
  // Indexed by the value of MessageLanguage, so another language needs larger arrays here.
  std::unordered_map<const char*, std::string> utf8[2];
};

TextCache& Cache() {
  static TextCache cache;
  return cache;
}

std::string Utf8Text(const char* utf8_literal, MessageLanguage language) {
  if (language == MessageLanguage::kEnglish) {
    if (auto english = EnglishCatalog().Find(utf8_literal)) {
      return std::string(*english);
    }
  }
  return utf8_literal;
}

}  // namespace

const MoCatalog& EnglishCatalog() {
  static const MoCatalog catalog = [] {
    auto parsed = MoCatalog::Parse(std::string_view(
        reinterpret_cast<const char*>(kEnglishCatalogBytes),
        kEnglishCatalogSize));
    // The build wrote it with msgfmt: not reading it is a build fault.
    if (!parsed) std::abort();
    // The copy still views kEnglishCatalogBytes, which lasts as long as the program.
    return *parsed;
  }();
  return catalog;
}

const std::string& TrUtf8(const char* utf8_literal) {
  const MessageLanguage language = CurrentMessageLanguage();
  TextCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  auto& texts = cache.utf8[static_cast<int>(language)];
  auto found = texts.find(utf8_literal);
  if (found == texts.end()) {
    found = texts.emplace(utf8_literal, Utf8Text(utf8_literal, language)).first;
  }
  // The reference outlives the lock: entries are not erased or changed, and an unordered_map keeps
  // its elements in place when it grows.
  return found->second;
}

const std::string& Tr(const char* utf8_literal) {
  const MessageLanguage language = CurrentMessageLanguage();
  TextCache& cache = Cache();
  {
    // Held for this block only, because TrUtf8 below takes the same mutex and would deadlock if it
    // were still held.
    std::lock_guard<std::mutex> hold(cache.lock);
    auto& texts = cache.sjis[static_cast<int>(language)];
    if (auto found = texts.find(utf8_literal); found != texts.end()) {
      return found->second;
    }
  }
  // Sjis aborts on a text with no CP932 form: a fault of the sources or of
  // the catalog, seen by the first test that shows it.
  std::string sjis = Sjis(TrUtf8(utf8_literal));
  std::lock_guard<std::mutex> hold(cache.lock);
  auto& texts = cache.sjis[static_cast<int>(language)];
  // Another thread may have stored this text meanwhile; emplace then keeps the earlier entry, so
  // references already given out stay good.
  return texts.emplace(utf8_literal, std::move(sjis)).first->second;
}

std::string FillIn(std::string_view pattern,
                   std::initializer_list<std::string_view> values) {
  const std::vector<std::string_view> numbered(values);
  std::string text;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(pattern[i]);
    if (IsLeadByte(c) && i + 1 < pattern.size()) {
      text.append(pattern.substr(i, 2));
      ++i;
      continue;
    }
    // One digit is read, so "%10" is value 1 followed by "0"; "%0" and a '%' at the end are copied
    // as they stand.
    if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
        pattern[i + 1] <= '9') {
      const size_t n = static_cast<size_t>(pattern[i + 1] - '1');
      // A number without a value yields nothing: "%3" with two values disappears. Inserted values
      // are not scanned again, so a "%1" inside a path stays.
      if (n < numbered.size()) text.append(numbered[n]);
      ++i;
      continue;
    }
    text.push_back(static_cast<char>(c));
  }
  return text;
}

}  // namespace dupereap
