// DOS path parsing and lexical resolution, with no disk access: which drive a
// path is on and which names lead from that drive's root to what it names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dupereap {

// A DOS path taken apart. "d:\a\b" -> drive 'd', rooted, names {"a", "b"};
// "a\..\b" -> no drive, not rooted, names {"a", "..", "b"}.
struct ParsedDosPath {
  std::optional<char> drive;  // lower case, when the path names one
  bool rooted = false;        // starts with a separator after the drive
  std::vector<std::string> names;
  bool trailing_separator = false;  // ends with a separator of its own
};

// Splits `path` at every '\' or '/' that is a character of its own. Nothing
// for a path DOS would refuse: an empty name between two separators, or a
// ':' anywhere but after a leading drive letter.
std::optional<ParsedDosPath> ParseDosPath(std::string_view path);

// The names from the drive's root to what `path` names, given the names of
// that drive's current directory: "." stays, ".." goes one folder up and
// never above the root.
std::vector<std::string> ResolveNames(const ParsedDosPath& path,
                                      const std::vector<std::string>& cwd);

// "C:\a\b" from 'c' and {"a", "b"}; "C:\" for the root.
std::string DosPathText(char drive, const std::vector<std::string>& names);

}  // namespace dupereap
