/*
 * Sorts Win32 error numbers into the smaller set of DOS codes by one switch, without state or
 * system calls. Several errors share a code, so the original number cannot be recovered from the
 * result.
 */
#include "dos/win32/win32_errors.h"

#include "dos/dos_error.h"

namespace dupereap::win32 {

int DosCodeOfWin32Error(DWORD error, bool names_file) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      // The only case that depends on names_file: the same error gives file not found when a file
      // was sought, path not found otherwise.
      return names_file ? dos::kFileNotFound : dos::kPathNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME:
      return dos::kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return dos::kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    // A folder that is not empty and a name that already exists have no code of their own here;
    // both are refused as access denied.
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_CANNOT_MAKE:
    case ERROR_DELETE_PENDING:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_BUSY:
    case ERROR_USER_MAPPED_FILE:
      return dos::kAccessDenied;
    case ERROR_INVALID_HANDLE:
      return dos::kInvalidHandle;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return dos::kSharingViolation;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_UNRECOGNIZED_VOLUME:
    case ERROR_NETNAME_DELETED:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return dos::kNotReady;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return dos::kDiskFull;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kDosInsufficientMemory;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_GEN_FAILURE:
      return dos::kHostIoError;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return dos::kHostNameTooLong;
    default:
      // Any number not listed ends here, ERROR_SUCCESS included, so call this only after a
      // failure.
      return dos::kHostOther;
  }
}

}  // namespace dupereap::win32
