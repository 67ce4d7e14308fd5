// The wastebasket of --trash: the freedesktop.org trash of the file's own
// file system, as Qt Core keeps it (the home trash under $XDG_DATA_HOME for
// a file on its file system, a .Trash folder at the top of any other).
#pragma once

#include <string>

#include "dos/file_services.h"

namespace dupereap::cli {

class TrashWastebasket : public Wastebasket {
 public:
  // Only a rename into a trash on the file's own file system takes it; a
  // file no such trash can take is refused, never copied elsewhere.
  bool Take(const std::string& host_path, std::string& path_in_trash) override;
};

}  // namespace dupereap::cli
