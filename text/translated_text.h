// The program's texts in the language of message_language.h. Each text is
// written in the sources as its designed Japanese (UTF-8) and looked up by
// that text in the English catalog (po/en.po, compiled by msgfmt at build
// time and held in the program: no file is looked up at run time). Under
// Japanese the designed text comes back byte for byte.
//
// A new text: write it as Tr("…") where it is used (or N_("…") in a table
// whose entries reach Tr later) and add its English to po/en.po; the test
// TranslatedTexts.CatalogMatchesSources (xgettext over the sources) fails
// while a text has no English entry or an entry no text.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "text/mo_catalog.h"

// Marks a UTF-8 literal as a text to translate, for the extraction of the
// catalog's texts, where it is not yet looked up.
#define N_(utf8_literal) utf8_literal

namespace dupereap {

// Shift-JIS of `utf8_literal` in the current language: its English entry
// under English (the designed text when the catalog has none), else the
// designed text. `utf8_literal` must live as long as the program (a
// literal): each is converted once per language and kept.
const std::string& Tr(const char* utf8_literal);

// The same text in UTF-8, for what the programs print to the console.
const std::string& TrUtf8(const char* utf8_literal);

// `pattern` (Shift-JIS, from Tr) with each "%1" … "%9" replaced by the
// value of that number; double-byte characters are stepped over whole, so a
// second byte never starts a "%" of its own. The values are joined as they
// stand (a path keeps its bytes).
std::string FillIn(std::string_view pattern,
                   std::initializer_list<std::string_view> values);

// The English catalog held in the program.
const MoCatalog& EnglishCatalog();

}  // namespace dupereap
