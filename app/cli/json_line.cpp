/*
 * Builds a JSON object as text from left to right: the constructor opens it with the event, each
 * adder appends a name and value and returns the line for chaining, and Close() adds the brace to
 * a copy.
 */
#include "app/cli/json_line.h"

#include <cstdio>

#include "app/cli/utf8_character.h"

namespace dupereap::cli {

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const size_t length = Utf8CharacterLength(text);
    // Zero marks bytes that form no character; without this return the loop would never advance.
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
    // characters below.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

JsonLine::JsonLine(std::string_view event) {
  text_ = "{\"event\":" + JsonString(event);
}

void JsonLine::Name(std::string_view name) {
  // Needs no first-field check, as the event always comes before.
  text_ += ',';
  text_ += JsonString(name);
  text_ += ':';
}

// Doesn't check `utf8`; raw host names go through Bytes().
JsonLine& JsonLine::Text(std::string_view name, std::string_view utf8) {
  Name(name);
  text_ += JsonString(utf8);
  return *this;
}

JsonLine& JsonLine::Bytes(std::string_view name, std::string_view bytes) {
  if (IsUtf8(bytes)) return Text(name, bytes);
  Name(std::string(name) + "_bytes");
  text_ += '[';
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text_ += ',';
    // Unsigned, so that byte 0xE9 is written as 233, not -23.
    text_ += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  text_ += ']';
  return *this;
}

JsonLine& JsonLine::Number(std::string_view name, int64_t value) {
  Name(name);
  text_ += std::to_string(value);
  return *this;
}

JsonLine& JsonLine::Flag(std::string_view name, bool value) {
  Name(name);
  text_ += value ? "true" : "false";
  return *this;
}

JsonLine& JsonLine::Null(std::string_view name) {
  Name(name);
  text_ += "null";
  return *this;
}

}  // namespace dupereap::cli
