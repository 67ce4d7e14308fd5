// The bytes of po/en.po as msgfmt compiled it, written into a source file
// by the build (cmake/embed_bytes.cmake).
#pragma once

#include <cstddef>

namespace dupereap {

extern const unsigned char kEnglishCatalogBytes[];
extern const size_t kEnglishCatalogSize;

}  // namespace dupereap
