// The temporary name under which the checked erasure (dos/posix/
// host_erasure.h) holds a file between its move aside and its unlink, and
// how a folder's view knows such a name when an erasure was interrupted
// there (the program killed, the machine down) and left the file under it.
//
//   .dupereap-erasing-0123456789abcdef-NAME
//
// A fixed marker, sixteen lower-case hex digits drawn at random, a hyphen
// and the file's whole own name. No user's file takes that form by
// accident: it would need the marker, exactly sixteen lower-case hex
// digits and the hyphen, a name no program but this one makes; and two
// erasures of this one never draw one tag (2^64 of them). The whole own
// name is kept, never a cut one, so that the next run can put the file
// back under it.
//
// A name too long for that form (more than 220 bytes: 85 Japanese
// characters make 255) is moved into a temporary folder of its own made in
// the file's folder, under its own name:
//
//   .dupereap-erasing-0123456789abcdef/NAME
//
// the marker and the sixteen hex digits alone, nothing after them. Such a
// folder left by an interrupted erasure holds the one file; the next run
// moves it back under its own name and removes the folder.
//
// Earlier versions used ".dupereap-" and eight hex digits, and cut the own
// name to fit 255 bytes. Such a name is known too, so that the file is
// never compared or erased as an ordinary hidden file, but it is never put
// back: its own name may have been cut, and the form is the plainer one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dupereap {

// The temporary name of the file `host_name` with the tag `tag`, or
// nothing when it would pass 255 bytes, the longest host name.
std::optional<std::string> ErasureTempName(std::string_view host_name,
                                           uint64_t tag);

// The name of the temporary folder with the tag `tag`.
std::string ErasureTempFolderName(uint64_t tag);
// Whether `host_name` has the form of such a folder's name.
bool IsErasureTempFolderName(std::string_view host_name);

// A host name left by an interrupted erasure: the file's own name, and
// whether it may be put back under it.
struct ErasureLeftoverName {
  std::string own_name;
  bool may_put_back = false;  // false: an earlier version's form
};

// What `host_name` tells as such a name; nothing for any other name.
std::optional<ErasureLeftoverName> ParseErasureTempName(
    std::string_view host_name);

}  // namespace dupereap
