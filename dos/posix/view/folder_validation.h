// How the DOS view of a folder is known to be unchanged, and so reused
// without reading the folder again.
//
// Change notices tell every change of a local folder the moment it is made,
// so a view kept by them needs no look at the folder and no waiting out a
// timestamp tick (dos/posix/view/folder_change_watch.h). They are not to be had
// everywhere: another machine's change to a network folder makes none here.
// Stamps work on every file system, at the cost of looking at the folder
// whenever a path passes through it and of reading it again when it changed
// in the tick of its last read (dos/posix/host/change_stamps.h). Stamps alone
// stay a choice so that their way can be used, and tested, where notices serve.
#pragma once

namespace dupereap {

// How the services know that a folder they listed is unchanged.
enum class FolderValidation {
  // The kernel's change notices where it gives them, else the stamps.
  kChangeNotices,
  // The folder's stamps, looked at whenever a path passes through it.
  kStamps,
};

}  // namespace dupereap
