#include "engine/files_identical.h"

#include <cstring>
#include <exception>
#include <memory>
#include <optional>

namespace dupereap {

namespace {

// The two files of one comparison, closed reference first.
struct OpenPair {
  FileServices& files;
  std::optional<FileHandle> reference;
  std::optional<FileHandle> sweep;

  // Closes both files even when the first close fails, then raises the
  // first failure. (Stopping at the first failure would leave the sweep file
  // open for good.)
  void Close() {
    std::exception_ptr first_failure;
    for (auto* handle : {&reference, &sweep}) {
      if (!*handle) continue;
      const FileHandle h = **handle;
      handle->reset();
      try {
        files.Close(h);
      } catch (...) {
        if (!first_failure) first_failure = std::current_exception();
      }
    }
    if (first_failure) std::rethrow_exception(first_failure);
  }

  // For the way out of an error: the error on its way wins over a failing
  // close.
  void CloseQuietly() noexcept {
    try {
      Close();
    } catch (...) {
    }
  }
};

std::optional<ComparedPair> CompareOpenFiles(FileServices& files,
                                             Yielder& yielder, FileHandle ref,
                                             FileHandle sweep,
                                             unsigned char* ref_buffer,
                                             unsigned char* sweep_buffer) {
  const ComparedPair opened{files.IdentifyOpen(ref), files.IdentifyOpen(sweep)};
  if (opened.sweep.size != opened.reference.size) return std::nullopt;
  int64_t compared = 0;
  for (;;) {
    if (files.Eof(ref)) break;
    yielder.Yield();
    const size_t n_ref = files.BlockRead(ref, ref_buffer, kCompareBlockSize);
    const size_t n_sweep =
        files.BlockRead(sweep, sweep_buffer, kCompareBlockSize);
    if (n_ref != n_sweep) return std::nullopt;
    if (std::memcmp(ref_buffer, sweep_buffer, n_ref) != 0) return std::nullopt;
    compared += static_cast<int64_t>(n_ref);
  }
  // The reference's end alone proves nothing of the sweep file's (one of
  // them shortened or grown meanwhile): both ends, after the bytes each had.
  if (compared != opened.reference.size || !files.Eof(sweep)) {
    return std::nullopt;
  }
  // A write in place keeps the size: the stamps tell it.
  if (!(files.IdentifyOpen(ref) == opened.reference) ||
      !(files.IdentifyOpen(sweep) == opened.sweep)) {
    return std::nullopt;
  }
  return opened;
}

}  // namespace

std::optional<ComparedPair> CompareFiles(FileServices& files,
                                         Yielder& yielder,
                                         const std::string& reference_path,
                                         const std::string& sweep_path) {
  // Taken per call and released before the files are closed, on every way
  // out; an allocation failure reaches the caller as std::bad_alloc, whose
  // message is the out-of-memory text.
  std::unique_ptr<unsigned char[]> ref_buffer;
  std::unique_ptr<unsigned char[]> sweep_buffer;
  OpenPair open{files, std::nullopt, std::nullopt};
  std::optional<ComparedPair> result;
  try {
    ref_buffer =
        std::make_unique_for_overwrite<unsigned char[]>(kCompareBlockSize);
    sweep_buffer =
        std::make_unique_for_overwrite<unsigned char[]>(kCompareBlockSize);
    files.SetFileMode(0);
    open.reference = files.OpenRead(reference_path);
    open.sweep = files.OpenRead(sweep_path);
    result = CompareOpenFiles(files, yielder, *open.reference, *open.sweep,
                              ref_buffer.get(), sweep_buffer.get());
  } catch (...) {
    ref_buffer.reset();
    sweep_buffer.reset();
    open.CloseQuietly();
    throw;
  }
  ref_buffer.reset();
  sweep_buffer.reset();
  open.Close();
  return result;
}

bool FilesIdentical(FileServices& files, Yielder& yielder,
                    const std::string& reference_path,
                    const std::string& sweep_path) {
  return CompareFiles(files, yielder, reference_path, sweep_path).has_value();
}

}  // namespace dupereap
