/*
 * Takes DOS path text apart, resolves its names against a current directory, and joins a drive and
 * names back into text, working on strings alone. ParseDosPath keeps "." and ".." as ordinary
 * names. ResolveNames applies them afterwards, and DosPathText joins the names it is given as they
 * are.
 */
#include "dos/dos_path.h"

#include "text/sjis_text.h"

namespace dupereap {

namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char LowerLetter(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `name` holds a ':' that is a character of its own.
bool HasOwnColon(std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i) {
    // The second byte of a double-byte character is stepped over, so it is not compared with ':'.
    if (IsLeadByte(static_cast<unsigned char>(name[i]))) {
      ++i;
    } else if (name[i] == ':') {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<ParsedDosPath> ParseDosPath(std::string_view path) {
  ParsedDosPath parsed;
  if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') {
    // Lower case is the form the drive is kept in; the search's volume label counts from 'a' and
    // relies on it.
    parsed.drive = LowerLetter(path[0]);
    path.remove_prefix(2);
  }
  if (path.empty()) return parsed;
  std::vector<std::string> parts = SplitAtSeparators(path);
  size_t first = 0, last = parts.size();
  if (parts.front().empty()) {  // a leading separator: from the root
    parsed.rooted = true;
    first = 1;
  }
  if (last > first && parts.back().empty()) {  // a trailing separator
    --last;
    // "c:\" leaves two empty parts, so first is 1 and last drops to 1: no trailing separator.
    // "c:\work\" leaves last at 2, which is one.
    parsed.trailing_separator = last > first;  // not the root's own
  }
  for (size_t i = first; i < last; ++i) {
    if (parts[i].empty() || HasOwnColon(parts[i])) return std::nullopt;
    parsed.names.push_back(std::move(parts[i]));
  }
  return parsed;
}

std::vector<std::string> ResolveNames(const ParsedDosPath& path,
                                      const std::vector<std::string>& cwd) {
  std::vector<std::string> names;
  if (!path.rooted) names = cwd;
  for (const std::string& name : path.names) {
    if (name == ".") continue;
    if (name == "..") {
      // At the root ".." is dropped: from {"work", "old"}, "..\..\..\..\a" gives {"a"}.
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  return names;
}

std::string DosPathText(char drive, const std::vector<std::string>& names) {
  std::string text;
  text += static_cast<char>(drive >= 'a' && drive <= 'z' ? drive - 'a' + 'A'
                                                         : drive);
  text += ":\\";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += '\\';
    text += names[i];
  }
  return text;
}

}  // namespace dupereap
