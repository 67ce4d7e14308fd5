// Mount points of pseudo file systems (proc, sysfs, ...), which the DOS view
// leaves out so that no scan of a drive reads the kernel's files.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace dupereap {

// True for the type of a pseudo file system ("proc", "sysfs", "cgroup2", ...).
bool IsPseudoFsType(std::string_view fs_type);

// The mount points (host paths) of pseudo file systems in a text of the form
// of /proc/self/mountinfo; octal escapes such as "\040" are decoded.
std::set<std::string> PseudoMountPointsIn(std::string_view mountinfo);

// The same for this process, read from /proc/self/mountinfo; empty when that
// cannot be read.
std::set<std::string> PseudoMountPointsOfThisProcess();

}  // namespace dupereap
