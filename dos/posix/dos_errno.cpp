/*
 * Turns a host errno into a DOS error in two steps: a switch picks the DOS code, then that code is
 * wrapped as a std::error_code.
 */
#include "dos/posix/dos_errno.h"

#include <cerrno>

#include "dos/dos_error.h"
#include "dos/posix/dos_result.h"

namespace dupereap {

int DosCodeOfErrno(int err, bool names_file) {
  switch (err) {
    case ENOENT:
      return names_file ? dos::kFileNotFound : dos::kPathNotFound;
    case ENOTDIR:
    case ELOOP:
      return dos::kPathNotFound;
    // These refusals share one code, so a caller cannot tell a read-only file system from a folder
    // that still has entries.
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST:
    case EBUSY:
    case ETXTBSY:
      return dos::kAccessDenied;
    case EMFILE:
    case ENFILE:
      return dos::kTooManyOpenFiles;
    case EBADF:
      return dos::kInvalidHandle;
    case ENOSPC:
    case EDQUOT:
      return dos::kDiskFull;
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM:
    case ESTALE:
      return dos::kNotReady;
    case EIO:
      return dos::kHostIoError;
    case ENAMETOOLONG:
      return dos::kHostNameTooLong;
    default:
      return dos::kHostOther;
  }
}

std::error_code DosErrorOfErrno(int err, bool names_file) {
  // Tested first because the switch has no case for ENOMEM and would give kHostOther.
  if (err == ENOMEM) return DosError(kDosInsufficientMemory);
  return DosError(DosCodeOfErrno(err, names_file));
}

std::error_code DosErrorOfLastErrno(bool names_file) {
  return DosErrorOfErrno(errno, names_file);
}

}  // namespace dupereap
