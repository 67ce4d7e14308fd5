#include "app/session/sweep_trash_check.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "dos/dos_error.h"
#include "dos/dos_path.h"
#include "dos/posix/view/folder_listing.h"
#include "text/cp932.h"
#include "text/translated_text.h"

namespace dupereap {

namespace {

// The entry of the host folder `folder` that is the folder (device, inode)
// `id`, not reached through a link; nothing when it holds none.
std::optional<std::string> EntryWithIdentity(const std::string& folder,
                                             const FileIdentity& id) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return std::nullopt;
  }
  std::optional<std::string> found;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 ||
        std::strcmp(entry->d_name, "..") == 0) {
      continue;
    }
    struct stat st {};
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode) && static_cast<uint64_t>(st.st_dev) == id.device &&
        static_cast<uint64_t>(st.st_ino) == id.inode) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

// `utf8` as the error box shows it, or nothing when it has no CP932 form.
std::string ForErrorBox(const std::string& utf8) {
  std::optional<std::string> sjis = Utf8ToCp932(utf8);
  return sjis ? *sjis : std::string();
}

}  // namespace

std::optional<std::string> HostFolderOf(FileServices& files,
                                        const DriveTable& drives,
                                        const std::string& dos_folder) {
  const std::optional<ParsedDosPath> parsed = ParseDosPath(dos_folder);
  if (!parsed || !parsed->drive || !parsed->rooted) return std::nullopt;
  const auto drive = drives.find(*parsed->drive);
  if (drive == drives.end()) return std::nullopt;
  std::string host = drive->second;
  std::vector<std::string> names;
  for (const std::string& name : parsed->names) {
    names.push_back(name);
    const std::optional<FileIdentity> id =
        files.Identify(DosPathText(*parsed->drive, names));
    if (!id) return std::nullopt;
    const std::optional<std::string> entry = EntryWithIdentity(host, *id);
    if (!entry) return std::nullopt;
    host = JoinHostPath(host, *entry);
  }
  return host;
}

void SweepTrashCheck::BeforeRun(const std::string& sweep_folder,
                                const std::string& reference_folder) {
  const std::optional<std::string> host =
      HostFolderOf(files_, drives_, sweep_folder);
  const std::optional<std::string> reference_host =
      HostFolderOf(files_, drives_, reference_folder);
  if (!host) {
    throw Error(FillIn(
        Tr("ごみ箱へ移動できません: 削除対象%1のホスト上の場所が分かりません"),
        {sweep_folder}));
  }
  if (!reference_host) {
    throw Error(FillIn(
        Tr("ごみ箱へ移動できません: 比較元%1のホスト上の場所が分かりません"),
        {reference_folder}));
  }
  std::string why;
  const std::optional<std::string> chosen = trash_.TrashFor(*host, why);
  if (!chosen) {
    std::string text = FillIn(
        Tr("ごみ箱へ移動できません: 削除対象%1のファイルを受け取れるごみ箱がありません"),
        {sweep_folder});
    const std::string cause = ForErrorBox(why);
    if (!cause.empty()) text += FillIn(Tr("（%1）"), {cause});
    throw Error(text);
  }
  if (TrashChangesReference(*chosen, *reference_host, *host)) {
    throw Error(FillIn(
        Tr("ごみ箱へ移動できません: 削除対象%1のファイルのごみ箱が比較元%2の中にあります"),
        {sweep_folder, reference_folder}));
  }
  trash_.KeepUnchanged(*reference_host, *host);
}

}  // namespace dupereap
