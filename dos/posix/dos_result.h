// The POSIX side of the DOS layer's error model (dos/dos_result.h): the
// host's errno turned into its DOS error where it arises.
#pragma once

#include <system_error>

#include "dos/dos_result.h"

namespace dupereap {

// The error of the host's `err` (errno): its DOS code as DosCodeOfErrno
// gives it, or insufficient memory for ENOMEM.
std::error_code DosErrorOfErrno(int err, bool names_file);

// The error of the errno left by the host call that just failed.
std::error_code DosErrorOfLastErrno(bool names_file);

}  // namespace dupereap
