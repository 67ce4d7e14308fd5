#include "engine/erase_file.h"

namespace dupereap {

bool EraseFile(FileServices& files, const std::string& path) noexcept {
  try {
    if (!files.FileExists(path)) return false;
    files.Erase(path);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace dupereap
