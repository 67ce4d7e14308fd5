// The put-back of a file an interrupted erasure left in a temporary folder
// of its own (the folder form of dos/posix/host/erasure_temp_name.h, for a
// name too long to be kept in a temporary name): the folder holds that one
// plain file under its own name, and nothing else.
#pragma once

#include <optional>
#include <string>

namespace dupereap {

// What became of the temporary folder `temp_folder_name` of the host
// folder `folder`: the file's own name, and whether it was moved back. The
// file is moved back into `folder` under its own name (never over an
// entry) and the then empty temporary folder removed only with `put_back`;
// without, it is only told whether that could be done (its name free).
// Nothing when the folder is not of that one plain file, or the name is
// taken, or the move refused: the folder is then left as it is, to be told
// as left out.
struct TempFolderPutBack {
  std::string own_name;
  bool done = false;
};
std::optional<TempFolderPutBack> PutBackTempFolder(
    const std::string& folder, const std::string& temp_folder_name,
    bool put_back);

}  // namespace dupereap
