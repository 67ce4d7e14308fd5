// The conveniences of the contract, over its primitives: written once here,
// for every implementation. One that must take a step otherwise overrides
// the step (dos/file_services.h), never the call.
#include "dos/file_services.h"

#include "text/sjis_text.h"

namespace dupereap {

bool FileServices::FileExists(const std::string& path) {
  return PlainSearchFinds(path);
}

bool FileServices::DirectoryExists(const std::string& path) {
  std::string name = path;
  if (EndsWithOwnBackslash(name)) name.pop_back();
  if (name.size() == 2 && name[1] == ':') return true;
  return FolderSearchFinds(name);
}

bool FileServices::SameFile(const std::string& a, const std::string& b) {
  const auto [x, y] = IdentifyBoth(a, b);
  return x && y && SameHostFile(*x, *y);
}

bool FileServices::PlainSearchFinds(const std::string& path) {
  SearchRec rec;
  const bool found = FindFirst(path, 0, rec) == 0;
  FindClose(rec);
  return found;
}

bool FileServices::FolderSearchFinds(const std::string& name) {
  SearchRec rec;
  const bool found =
      FindFirst(name, faDirectory, rec) == 0 && (rec.attr & faDirectory) != 0;
  FindClose(rec);
  return found;
}

FileServices::IdentityPair FileServices::IdentifyBoth(const std::string& a,
                                                      const std::string& b) {
  std::optional<FileIdentity> x = Identify(a);
  std::optional<FileIdentity> y = Identify(b);
  return {std::move(x), std::move(y)};
}

}  // namespace dupereap
