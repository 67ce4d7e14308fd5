// One file open through the file services, closed on every way out.
//
//   OpenFile file(files);
//   file.OpenRead(path);
//   ... files.BlockRead(file.handle(), ...) ...
//   file.Close();  // raises the services' error; the destructor would not
//
// The destructor closes a file still held and swallows a failing close: it
// runs on the way out of an error, and the error on its way says more than
// the close. A failure to close on the normal way out matters (the file may
// stay open for good), so that way closes with Close(), which raises it.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

#include "dos/file_services.h"

namespace dupereap {

class OpenFile {
 public:
  // Holds no file yet.
  explicit OpenFile(FileServices& files) : files_(files) {}
  // Takes over a file opened elsewhere.
  OpenFile(FileServices& files, FileHandle handle)
      : files_(files), handle_(handle) {}
  ~OpenFile() { CloseQuietly(); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  // Opens `path` for reading. Raises IOError as FileServices::OpenRead does,
  // and then holds no file. Only when it holds none.
  void OpenRead(const std::string& path) {
    assert(!handle_);
    handle_ = files_.OpenRead(path);
  }

  bool is_open() const { return handle_.has_value(); }
  // The open file's handle. Only while one is held.
  FileHandle handle() const {
    assert(handle_);
    return *handle_;
  }

  // Closes the file, if one is held. Raises IOError when the system refuses;
  // the file is no longer held even then, as the system releases a handle
  // whose close failed, so that no second close is tried.
  void Close() {
    if (!handle_) return;
    files_.Close(*std::exchange(handle_, std::nullopt));
  }
  // Close() with its failure swallowed.
  void CloseQuietly() noexcept {
    try {
      Close();
    } catch (...) {
    }
  }
  // Gives the handle up, open, to the caller, who closes it. Only while one
  // is held.
  FileHandle Release() {
    assert(handle_);
    return *std::exchange(handle_, std::nullopt);
  }

 private:
  FileServices& files_;
  std::optional<FileHandle> handle_;
};

}  // namespace dupereap
