#include "engine/run_messages.h"

#include "text/sjis_text.h"
#include "text/translated_text.h"

// Each line is one text of the catalog (po/en.po), written as its designed
// Japanese with "%1", "%2" where a path or a count goes: the translation
// may put them where its word order wants them, and FillIn joins the
// values as they stand (a path keeps its bytes, nothing is cut). A new
// line: a function here of the same form, Tr("…%1…") filled in with its
// values, and the English of that text as one entry of po/en.po (the
// catalog's test names any text left without one). Tr converts each text
// once per language: the run writes them for every duplicate.
//
// English style: the action first, then its object ("Deleted c:\A.TXT").

namespace dupereap {

const std::string& StartCaption() { return Tr("開始"); }
const std::string& StopCaption() { return Tr("中止"); }

std::string RunStartsLine() { return Tr("処理を開始します"); }
std::string ReferenceScanLine() { return Tr("比較元ファイル検索中"); }
std::string ReferenceCountLine(int64_t files) {
  return FillIn(Tr("比較元%1件検索しました"), {DecimalText(files)});
}
std::string SweepScanLine() { return Tr("削除対象ファイル検索中"); }
std::string SweepCountLine(int64_t files) {
  return FillIn(Tr("削除対象%1件検索しました"), {DecimalText(files)});
}
std::string IdenticalPairLine(const std::string& reference_path,
                              const std::string& sweep_path) {
  return FillIn(Tr("%1と%2は同じファイルです"), {reference_path, sweep_path});
}
std::string AttributeErrorLine(const std::string& sweep_path) {
  return FillIn(Tr("%1のファイル属性指定でエラーが発生しました"), {sweep_path});
}
std::string FileErasedLine(const std::string& sweep_path) {
  return FillIn(Tr("%1を削除しました"), {sweep_path});
}
std::string FolderRemovedLine(const std::string& folder) {
  return FillIn(Tr("%1を削除しました"), {folder});
}
std::string EraseFailedLine(const std::string& sweep_path) {
  return FillIn(Tr("%1を削除できませんでした"), {sweep_path});
}
std::string FileTrashedLine(const std::string& sweep_path) {
  return FillIn(Tr("%1をごみ箱に移動しました"), {sweep_path});
}
std::string TrashFailedLine(const std::string& sweep_path) {
  return FillIn(Tr("%1をごみ箱に移動できませんでした"), {sweep_path});
}
std::string PreviewErasedLine(const std::string& sweep_path) {
  return FillIn(Tr("%1を削除します（プレビューのため削除していません）"),
                {sweep_path});
}
std::string PreviewFolderRemovedLine(const std::string& folder) {
  return FillIn(Tr("%1を削除します（プレビューのため削除していません）"),
                {folder});
}
std::string RunEndsLine() { return Tr("終了しました"); }
std::string StopRequestedLine() { return Tr("処理を中止します"); }

}  // namespace dupereap
