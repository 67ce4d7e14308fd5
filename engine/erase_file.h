// The guarded erase of a duplicate.
#pragma once

#include <string>

#include "platform/file_services.h"

namespace dupereap {

// Erases the file; true when it is gone by this call. False, with no erase
// attempted, when the file-exists test fails (a hidden or system file fails
// it); false when the erase raises anything. Never raises.
bool EraseFile(FileServices& files, const std::string& path) noexcept;

}  // namespace dupereap
