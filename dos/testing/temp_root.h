// What temporary drives need of each system: a fresh folder to hold them,
// its separator, their removal, and a file that takes no disk space
// (temp_drives_posix.cpp, temp_drives_win32.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace dupereap::testing {

// A new, empty folder of the system's temporary area, in host form (on
// Windows its long form, since the short form GetTempPathW may give is not
// what the services show).
std::string NewTempRoot();

// The separator of host paths.
#ifdef _WIN32
inline constexpr char kHostSeparator = '\\';
#else
inline constexpr char kHostSeparator = '/';
#endif

// Removes the folder at the host path and everything below it, read-only
// entries too (write bits are given back first), following no link. Quiet:
// what cannot be removed stays.
void RemoveTree(const std::string& host_path);

// Sets the file at `path`, made empty, to `size` zero bytes without writing
// them (a sparse file).
void ResizeSparse(const std::filesystem::path& path, int64_t size);

}  // namespace dupereap::testing
