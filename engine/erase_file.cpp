#include "engine/erase_file.h"

namespace dupereap {

namespace {

bool EraseProved(FileServices& files, const std::string& sweep_path,
                 const std::string& reference_path,
                 const ComparedPair& proved) noexcept {
  try {
    if (!files.FileExists(sweep_path)) return false;
    files.EraseIfUnchanged(sweep_path, proved.sweep, reference_path,
                           proved.reference);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool EraseFile(FileServices& files, const std::string& sweep_path,
               const std::string& reference_path,
               const ComparedPair& proved) noexcept {
  if (EraseProved(files, sweep_path, reference_path, proved)) return true;
  // A forced reset that ends in no erasure changes nothing: the file keeps
  // the attributes it had (nothing to undo when there was no reset).
  try {
    files.RevertFileAttr(sweep_path);
  } catch (...) {
  }
  return false;
}

}  // namespace dupereap
