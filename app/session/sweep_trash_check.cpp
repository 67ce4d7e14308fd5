#include "app/session/sweep_trash_check.h"

#include "dos/dos_error.h"
#include "text/cp932.h"
#include "text/translated_text.h"

namespace dupereap {

namespace {

// `utf8` as the error box shows it, or nothing when it has no CP932 form.
std::string ForErrorBox(const std::string& utf8) {
  std::optional<std::string> sjis = Utf8ToCp932(utf8);
  return sjis ? *sjis : std::string();
}

}  // namespace

std::optional<std::string> HostFolderOf(FileServices& files,
                                        const std::string& dos_folder) {
  return files.HostPathOf(dos_folder);
}

void SweepTrashCheck::BeforeRun(const std::string& sweep_folder,
                                const std::string& reference_folder) {
  const std::optional<std::string> host =
      HostFolderOf(files_, sweep_folder);
  const std::optional<std::string> reference_host =
      HostFolderOf(files_, reference_folder);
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
