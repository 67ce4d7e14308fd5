// File services that hand every call to other services, as they are: the base
// of a wrapper that changes a few calls (injects faults, counts reads) and
// leaves the rest alone.
//
//   class CountingOpens : public ForwardingFileServices {
//    public:
//     using ForwardingFileServices::ForwardingFileServices;
//     FileHandle OpenRead(const std::string& path) override {
//       ++opens;
//       return inner().OpenRead(path);
//     }
//     int opens = 0;
//   };
//
// A call the wrapper does not override reaches the inner services unchanged,
// so that a call added to FileServices needs one forwarder here, not one in
// every wrapper. The contract's own FileExists, DirectoryExists and SameFile
// reach the inner services' steps of them; a wrapper that must answer them
// otherwise overrides a step (PlainSearchFinds, FolderSearchFinds,
// IdentifyBoth), as the preview does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "dos/file_services.h"

namespace dupereap {

class ForwardingFileServices : public FileServices {
 public:
  // `inner` must outlive this object.
  explicit ForwardingFileServices(FileServices& inner) : inner_(inner) {}

  std::vector<char> Drives() const override { return inner_.Drives(); }
  char CurrentDrive() const override { return inner_.CurrentDrive(); }
  std::string GetDir(char drive) const override { return inner_.GetDir(drive); }
  void ChDir(const std::string& path) override { inner_.ChDir(path); }

  int FindFirst(const std::string& pattern, int attr,
                SearchRec& rec) override {
    return inner_.FindFirst(pattern, attr, rec);
  }
  int FindNext(SearchRec& rec) override { return inner_.FindNext(rec); }
  void FindClose(SearchRec& rec) override { inner_.FindClose(rec); }
  void SetLeftOutObserver(
      std::function<void(const LeftOutEntry&)> observer) override {
    inner_.SetLeftOutObserver(std::move(observer));
  }
  void SetPutBackLeftovers(bool put_back) override {
    inner_.SetPutBackLeftovers(put_back);
  }
  void SetPutBackObserver(
      std::function<void(const PutBackEntry&)> observer) override {
    inner_.SetPutBackObserver(std::move(observer));
  }
  void SetPutBackScope(const std::string& dos_folder,
                       bool with_subfolders) override {
    inner_.SetPutBackScope(dos_folder, with_subfolders);
  }

  int SetFileAttr(const std::string& path, int attr) override {
    return inner_.SetFileAttr(path, attr);
  }

  FileHandle OpenRead(const std::string& path) override {
    return inner_.OpenRead(path);
  }
  int64_t FileSize(FileHandle h) override { return inner_.FileSize(h); }
  bool Eof(FileHandle h) override { return inner_.Eof(h); }
  size_t BlockRead(FileHandle h, void* buffer, size_t count) override {
    return inner_.BlockRead(h, buffer, count);
  }
  void Close(FileHandle h) override { inner_.Close(h); }
  FileIdentity IdentifyOpen(FileHandle h) override {
    return inner_.IdentifyOpen(h);
  }
  int64_t NanosecondsUntilSettled(FileHandle h,
                                  const FileIdentity& identity) override {
    return inner_.NanosecondsUntilSettled(h, identity);
  }

  void Erase(const std::string& path) override { inner_.Erase(path); }
  void EraseIfUnchanged(const std::string& path, const FileIdentity& expected,
                        const std::string& keep_path,
                        const FileIdentity& keep) override {
    inner_.EraseIfUnchanged(path, expected, keep_path, keep);
  }
  void SetWastebasket(Wastebasket* basket) override {
    inner_.SetWastebasket(basket);
  }
  void AwaitPendingCloses() override { inner_.AwaitPendingCloses(); }
  std::optional<int64_t> DescriptorsToSpare() override {
    return inner_.DescriptorsToSpare();
  }
  std::vector<LeftAsideFile> LeftAsideFiles() override {
    return inner_.LeftAsideFiles();
  }
  int RevertFileAttr(const std::string& path) override {
    return inner_.RevertFileAttr(path);
  }
  void RmDir(const std::string& path) override { inner_.RmDir(path); }

  std::optional<FileIdentity> Identify(const std::string& path) override {
    return inner_.Identify(path);
  }

  std::optional<std::string> DosPathOfHost(
      const std::string& host_path) override {
    return inner_.DosPathOfHost(host_path);
  }
  std::optional<std::string> HostPathOf(
      const std::string& dos_path) override {
    return inner_.HostPathOf(dos_path);
  }

 protected:
  // The steps of the existence and same-file tests go on too, so that
  // these ask the inner services as they would be asked themselves.
  bool PlainSearchFinds(const std::string& path) override {
    return inner_.PlainSearchFinds(path);
  }
  bool FolderSearchFinds(const std::string& name) override {
    return inner_.FolderSearchFinds(name);
  }
  IdentityPair IdentifyBoth(const std::string& a,
                            const std::string& b) override {
    return inner_.IdentifyBoth(a, b);
  }

  // The services every call goes on to; for a wrapper's own overrides.
  FileServices& inner() const { return inner_; }

 private:
  FileServices& inner_;
};

// A call added to FileServices without its forwarder here fails to build
// here, not in each wrapper that happens to be made somewhere.
static_assert(!std::is_abstract_v<ForwardingFileServices>);

}  // namespace dupereap
