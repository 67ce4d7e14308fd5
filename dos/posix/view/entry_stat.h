// What a folder's view keeps of each entry's lstat: only what the view's
// rules and its users ask of it. A whole `struct stat` is 144 bytes, and the
// cache keeps the views of every folder a run meets, so a tree of a million
// files holds a million of these.
//
// The view promises an entry's device, inode and kind (dos/posix/view/
// folder_listing.h); size and stamps are as of the read, which its users
// take again before they rely on them (a directory search with wildcards,
// every open, erasure and identity). The names follow `struct stat`'s, so
// that SameInode and the readers of `st_dev`, `st_ino`, `st_mode` and
// `st_size` read either alike.
#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace dupereap {

struct EntryStat {
  dev_t st_dev = 0;
  ino_t st_ino = 0;
  off_t st_size = 0;
  int64_t mtime_ns = 0;  // st_mtim in nanoseconds
  int64_t ctime_ns = 0;  // st_ctim in nanoseconds
  mode_t st_mode = 0;

  EntryStat() = default;
  explicit EntryStat(const struct stat& st)
      : st_dev(st.st_dev),
        st_ino(st.st_ino),
        st_size(st.st_size),
        mtime_ns(static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                 st.st_mtim.tv_nsec),
        ctime_ns(static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 +
                 st.st_ctim.tv_nsec),
        st_mode(st.st_mode) {}

  // A `struct stat` holding what is kept (the rest zero), for the readers
  // that take one.
  struct stat ToStat() const {
    struct stat st {};
    st.st_dev = st_dev;
    st.st_ino = st_ino;
    st.st_size = st_size;
    st.st_mode = st_mode;
    st.st_mtim = Timespec(mtime_ns);
    st.st_ctim = Timespec(ctime_ns);
    return st;
  }

 private:
  static struct timespec Timespec(int64_t ns) {
    struct timespec t {};
    t.tv_sec = static_cast<time_t>(ns >= 0 ? ns / 1000000000
                                           : -((-ns + 999999999) / 1000000000));
    t.tv_nsec =
        static_cast<long>(ns - static_cast<int64_t>(t.tv_sec) * 1000000000);
    return t;
  }
};

}  // namespace dupereap
