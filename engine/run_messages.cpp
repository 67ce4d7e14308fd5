#include "engine/run_messages.h"

#include "text/cp932.h"
#include "text/sjis_text.h"

namespace dupereap {

namespace {

// Each text is converted once: the run writes them for every duplicate.
#define DUPEREAP_SJIS_CONSTANT(name, utf8)      \
  const std::string& name() {                   \
    static const std::string text = Sjis(utf8); \
    return text;                                \
  }

DUPEREAP_SJIS_CONSTANT(kStart, "開始")
DUPEREAP_SJIS_CONSTANT(kStop, "中止")
DUPEREAP_SJIS_CONSTANT(kRunStarts, "処理を開始します")
DUPEREAP_SJIS_CONSTANT(kReferenceScan, "比較元ファイル検索中")
DUPEREAP_SJIS_CONSTANT(kReference, "比較元")
DUPEREAP_SJIS_CONSTANT(kFilesFound, "件検索しました")
DUPEREAP_SJIS_CONSTANT(kSweepScan, "削除対象ファイル検索中")
DUPEREAP_SJIS_CONSTANT(kSweep, "削除対象")
DUPEREAP_SJIS_CONSTANT(kAnd, "と")
DUPEREAP_SJIS_CONSTANT(kAreTheSame, "は同じファイルです")
DUPEREAP_SJIS_CONSTANT(kAttributeError,
                       "のファイル属性指定でエラーが発生しました")
DUPEREAP_SJIS_CONSTANT(kErased, "を削除しました")
DUPEREAP_SJIS_CONSTANT(kNotErased, "を削除できませんでした")
DUPEREAP_SJIS_CONSTANT(kTrashed, "をごみ箱に移動しました")
DUPEREAP_SJIS_CONSTANT(kNotTrashed, "をごみ箱に移動できませんでした")
DUPEREAP_SJIS_CONSTANT(kWouldErase,
                       "を削除します（プレビューのため削除していません）")
DUPEREAP_SJIS_CONSTANT(kRunEnds, "終了しました")
DUPEREAP_SJIS_CONSTANT(kStopping, "処理を中止します")

#undef DUPEREAP_SJIS_CONSTANT

}  // namespace

const std::string& StartCaption() { return kStart(); }
const std::string& StopCaption() { return kStop(); }

std::string RunStartsLine() { return kRunStarts(); }
std::string ReferenceScanLine() { return kReferenceScan(); }
std::string ReferenceCountLine(int64_t files) {
  return kReference() + DecimalText(files) + kFilesFound();
}
std::string SweepScanLine() { return kSweepScan(); }
std::string SweepCountLine(int64_t files) {
  return kSweep() + DecimalText(files) + kFilesFound();
}
std::string IdenticalPairLine(const std::string& reference_path,
                              const std::string& sweep_path) {
  return reference_path + kAnd() + sweep_path + kAreTheSame();
}
std::string AttributeErrorLine(const std::string& sweep_path) {
  return sweep_path + kAttributeError();
}
std::string FileErasedLine(const std::string& sweep_path) {
  return sweep_path + kErased();
}
std::string FolderRemovedLine(const std::string& folder) {
  return folder + kErased();
}
std::string EraseFailedLine(const std::string& sweep_path) {
  return sweep_path + kNotErased();
}
std::string FileTrashedLine(const std::string& sweep_path) {
  return sweep_path + kTrashed();
}
std::string TrashFailedLine(const std::string& sweep_path) {
  return sweep_path + kNotTrashed();
}
std::string PreviewErasedLine(const std::string& sweep_path) {
  return sweep_path + kWouldErase();
}
std::string PreviewFolderRemovedLine(const std::string& folder) {
  return folder + kWouldErase();
}
std::string RunEndsLine() { return kRunEnds(); }
std::string StopRequestedLine() { return kStopping(); }

}  // namespace dupereap
