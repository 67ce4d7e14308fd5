// DOS error codes for host errno values.
#pragma once

namespace dupereap {

// The DOS code for `err`. `names_file` tells whether the path's last name was
// sought as a file (a missing one is then 2, "file not found") or as a folder
// on the way (3, which DOS reports as an invalid name). Host failures DOS has
// no code for get codes of their own from 150 on.
int DosCodeOfErrno(int err, bool names_file);

}  // namespace dupereap
