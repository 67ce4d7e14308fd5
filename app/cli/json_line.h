// One JSON object on one line, written by hand: the tool's JSON Lines
// output needs strings, whole numbers and flags, nothing a library would
// add.
//
// Text that is no valid UTF-8 (a host name of raw bytes) cannot be a JSON
// string without losing bytes; such a value is written as the array of its
// byte values under the field's name with "_bytes" added ("host_path" ->
// "host_path_bytes": [47, 116, 109, 112, ...]), in place of the string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dupereap::cli {

// Whether `text` is well-formed UTF-8 (no surrogates, no overlong forms).
bool IsUtf8(std::string_view text);

// `text` (UTF-8) as a JSON string with its quotes: '"', '\' and every
// control character escaped; the rest as it is.
std::string JsonString(std::string_view text);

class JsonLine {
 public:
  explicit JsonLine(std::string_view event);

  JsonLine& Text(std::string_view name, std::string_view utf8);
  // A string when `bytes` is UTF-8, else the "_bytes" array (see above).
  JsonLine& Bytes(std::string_view name, std::string_view bytes);
  JsonLine& Number(std::string_view name, int64_t value);
  JsonLine& Flag(std::string_view name, bool value);
  JsonLine& Null(std::string_view name);

  // The object, closed, without a line end.
  std::string Close() const { return text_ + "}"; }

 private:
  void Name(std::string_view name);

  std::string text_;
};

}  // namespace dupereap::cli
