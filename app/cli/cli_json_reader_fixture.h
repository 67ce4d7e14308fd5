// A small JSON reader for the tool's tests: reads back each line of --json
// independently of the writer (app/cli/json_line.cpp), strictly: anything
// that is not one well-formed JSON value fails the read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dupereap::cli::testing {

// Holds one parsed JSON value and, with JsonReader, turns a line of the tool's output into a tree
// that tests can query. `kind` tells which of the other members counts; the rest keep their
// defaults. Read starts a reader on the text, Value parses by calling itself for nested arrays and
// objects, and all the parsing steps share one position, at_. A step that fails returns false,
// which passes up through its callers until Read gives back nothing, so a half-filled tree never
// reaches a test.
struct JsonValue {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool flag = false;
  int64_t number = 0;
  std::string text;  // UTF-8
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> fields;

  bool Has(const std::string& name) const { return fields.count(name) > 0; }
  // A missing name gives a shared null value, so lookups chain without checks and add no field.
  // Has tells a missing field from one that is null.
  const JsonValue& operator[](const std::string& name) const {
    static const JsonValue none;
    const auto at = fields.find(name);
    return at == fields.end() ? none : at->second;
  }
};

class JsonReader {
 public:
  // The value `text` holds, or nothing when it is no single JSON value.
  static std::optional<JsonValue> Read(const std::string& text) {
    JsonReader r(text);
    JsonValue v;
    if (!r.Value(v)) return std::nullopt;
    r.Space();
    // Text left over after the value fails the read: "{} x" stops at the x.
    if (r.at_ != text.size()) return std::nullopt;
    return v;
  }

 private:
  explicit JsonReader(const std::string& text) : s_(text) {}

  void Space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' ||
                               s_[at_] == '\n' || s_[at_] == '\r')) {
      ++at_;
    }
  }
  // Moves at_ only on a match, so callers can try one word after another. It does not look at what
  // follows: "truex" matches "true", and the x fails later.
  bool Word(const char* word) {
    const std::string w(word);
    if (s_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }
  // Picks one to four bytes by the size of `c`: 0x301C takes three, E3 80 9C.
  static void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  bool Hex4(uint32_t& c) {
    if (at_ + 4 > s_.size()) return false;
    c = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = s_[at_++];
      c <<= 4;
      if (h >= '0' && h <= '9')
        c |= h - '0';
      else if (h >= 'a' && h <= 'f')
        c |= h - 'a' + 10;
      else if (h >= 'A' && h <= 'F')
        c |= h - 'A' + 10;
      else
        return false;
    }
    return true;
  }
  bool String(std::string& out) {
    if (at_ >= s_.size() || s_[at_] != '"') return false;
    ++at_;
    while (at_ < s_.size()) {
      const unsigned char c = static_cast<unsigned char>(s_[at_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;  // a raw control character
      // Bytes from 0x80 up are copied as they stand; whether they form valid UTF-8 is not checked.
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_ >= s_.size()) return false;
      const char e = s_[at_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t c1 = 0;
          if (!Hex4(c1)) return false;
          if (c1 >= 0xD800 && c1 <= 0xDBFF) {
            uint32_t c2 = 0;
            if (!Word("\\u") || !Hex4(c2) || c2 < 0xDC00 || c2 > 0xDFFF) {
              return false;
            }
            // Joins a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. A
            // half without its partner fails the read.
            c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
          } else if (c1 >= 0xDC00 && c1 <= 0xDFFF) {
            return false;
          }
          AppendUtf8(out, c1);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }
  // `v` must be freshly made: strings and items are appended to it, and "false" relies on flag
  // still being false.
  bool Value(JsonValue& v) {
    Space();
    if (at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '{') {
      v.kind = JsonValue::kObject;
      ++at_;
      Space();
      // The empty object is settled before the loop, which demands a name each time round; so a
      // comma before "}" fails.
      if (at_ < s_.size() && s_[at_] == '}') return ++at_, true;
      for (;;) {
        Space();
        std::string name;
        // A repeated name is refused, where the map would otherwise merge both values into one
        // field.
        if (!String(name) || v.fields.count(name)) return false;
        Space();
        if (!Word(":")) return false;
        if (!Value(v.fields[name])) return false;
        Space();
        if (Word("}")) return true;
        if (!Word(",")) return false;
      }
    }
    if (c == '[') {
      v.kind = JsonValue::kArray;
      ++at_;
      Space();
      if (at_ < s_.size() && s_[at_] == ']') return ++at_, true;
      for (;;) {
        v.items.emplace_back();
        if (!Value(v.items.back())) return false;
        Space();
        if (Word("]")) return true;
        if (!Word(",")) return false;
      }
    }
    if (c == '"') {
      v.kind = JsonValue::kString;
      return String(v.text);
    }
    if (Word("true")) return v.kind = JsonValue::kBool, v.flag = true, true;
    if (Word("false")) return v.kind = JsonValue::kBool, true;
    if (Word("null")) return v.kind = JsonValue::kNull, true;
    // Whole numbers only: the tool writes no other.
    const size_t start = at_;
    if (at_ < s_.size() && s_[at_] == '-') ++at_;
    while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
    // Anything unrecognised ends here with no digit read and fails, as does a lone "-". "1.5"
    // passes as 1, and the ".5" left over fails in the caller.
    if (at_ == start || (at_ == start + 1 && s_[start] == '-')) return false;
    v.kind = JsonValue::kNumber;
    v.number = std::stoll(s_.substr(start, at_ - start));
    return true;
  }

  // A reference, not a copy: the text must outlive the reader, as it does within Read.
  const std::string& s_;
  size_t at_ = 0;
};

}  // namespace dupereap::cli::testing
