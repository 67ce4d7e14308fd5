// File services that pass everything on and count the bytes read, without
// the bookkeeping of the test fixtures (which would weigh on the figures).
#pragma once

#include <cstdint>

#include "dos/file_services.h"

namespace dupereap::bench {

class ReadCountingFileServices : public FileServices {
 public:
  explicit ReadCountingFileServices(FileServices& inner) : inner_(inner) {}
  int64_t BytesRead() const { return bytes_read_; }

  std::vector<char> Drives() const override { return inner_.Drives(); }
  char CurrentDrive() const override { return inner_.CurrentDrive(); }
  std::string GetDir(char d) const override { return inner_.GetDir(d); }
  void ChDir(const std::string& p) override { inner_.ChDir(p); }
  int FindFirst(const std::string& p, int a, SearchRec& r) override {
    return inner_.FindFirst(p, a, r);
  }
  int FindNext(SearchRec& r) override { return inner_.FindNext(r); }
  void FindClose(SearchRec& r) override { inner_.FindClose(r); }
  bool FileExists(const std::string& p) override {
    return inner_.FileExists(p);
  }
  bool DirectoryExists(const std::string& p) override {
    return inner_.DirectoryExists(p);
  }
  int SetFileAttr(const std::string& p, int a) override {
    return inner_.SetFileAttr(p, a);
  }
  void SetFileMode(int m) override { inner_.SetFileMode(m); }
  FileHandle OpenRead(const std::string& p) override {
    return inner_.OpenRead(p);
  }
  int64_t FileSize(FileHandle h) override { return inner_.FileSize(h); }
  bool Eof(FileHandle h) override { return inner_.Eof(h); }
  size_t BlockRead(FileHandle h, void* b, size_t n) override {
    const size_t got = inner_.BlockRead(h, b, n);
    bytes_read_ += static_cast<int64_t>(got);
    return got;
  }
  void Close(FileHandle h) override { inner_.Close(h); }
  FileIdentity IdentifyOpen(FileHandle h) override {
    return inner_.IdentifyOpen(h);
  }
  void Erase(const std::string& p) override { inner_.Erase(p); }
  void EraseIfUnchanged(const std::string& p, const FileIdentity& expected,
                        const std::string& keep_path,
                        const FileIdentity& keep) override {
    inner_.EraseIfUnchanged(p, expected, keep_path, keep);
  }
  int RevertFileAttr(const std::string& p) override {
    return inner_.RevertFileAttr(p);
  }
  void RmDir(const std::string& p) override { inner_.RmDir(p); }
  std::optional<FileIdentity> Identify(const std::string& p) override {
    return inner_.Identify(p);
  }
  bool SameFile(const std::string& a, const std::string& b) override {
    return inner_.SameFile(a, b);
  }
  std::optional<std::string> DosPathOfHost(const std::string& h) override {
    return inner_.DosPathOfHost(h);
  }

 private:
  FileServices& inner_;
  int64_t bytes_read_ = 0;
};

}  // namespace dupereap::bench
