/*
 * Reads the path from the front, copying whole UTF-8 characters and escaping other bytes singly,
 * so a malformed byte never hides the valid text after it.
 */
#include "app/cli/escaped_host_path.h"

#include <cstdio>

#include "app/cli/host_system.h"
#include "app/cli/utf8_character.h"

namespace dupereap::cli {

std::string EscapedHostPath(std::string_view path) {
  const bool backslash_in_names = HostNamesHoldBackslash();
  std::string out;
  while (!path.empty()) {
    const unsigned char c = static_cast<unsigned char>(path[0]);
    const size_t length = Utf8CharacterLength(path);
    // Doubled, so a name holding the four characters \x0A cannot read like an escaped line feed.
    if (c == '\\' && backslash_in_names) {
      out += "\\\\";
    } else if (length == 0 || c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out.append(path.substr(0, length));
      path.remove_prefix(length);
      continue;
    }
    path.remove_prefix(1);
  }
  return out;
}

}  // namespace dupereap::cli
