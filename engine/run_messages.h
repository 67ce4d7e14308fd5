// The lines the run and the stop request write to the run log, and the
// captions of the start/stop button. Shift-JIS; a path is joined as the
// inventory holds it, and nothing is cut.
#pragma once

#include <cstdint>
#include <string>

namespace dupereap {

// "開始" and "中止".
const std::string& StartCaption();
const std::string& StopCaption();

// 1 "処理を開始します".
std::string RunStartsLine();
// 2 "比較元ファイル検索中".
std::string ReferenceScanLine();
// 3 "比較元" n "件検索しました".
std::string ReferenceCountLine(int64_t files);
// 4 "削除対象ファイル検索中".
std::string SweepScanLine();
// 5 "削除対象" n "件検索しました".
std::string SweepCountLine(int64_t files);
// 6 reference path "と" sweep path "は同じファイルです".
std::string IdenticalPairLine(const std::string& reference_path,
                              const std::string& sweep_path);
// 7 sweep path "のファイル属性指定でエラーが発生しました".
std::string AttributeErrorLine(const std::string& sweep_path);
// 8 sweep path "を削除しました".
std::string FileErasedLine(const std::string& sweep_path);
// 9 folder path "を削除しました".
std::string FolderRemovedLine(const std::string& folder);
// 10 sweep path "を削除できませんでした".
std::string EraseFailedLine(const std::string& sweep_path);
// In a trash run (the checked erasure hands the file to a wastebasket), in
// place of 8 and 10: sweep path "をごみ箱に移動しました" and sweep path
// "をごみ箱に移動できませんでした".
std::string FileTrashedLine(const std::string& sweep_path);
std::string TrashFailedLine(const std::string& sweep_path);
// In a preview, which changes nothing, in place of 8 and 9: the path
// "を削除します（プレビューのため削除していません）". A failure keeps line 10,
// as the real run would write it.
std::string PreviewErasedLine(const std::string& sweep_path);
std::string PreviewFolderRemovedLine(const std::string& folder);
// 11 "終了しました".
std::string RunEndsLine();
// 12 "処理を中止します".
std::string StopRequestedLine();

}  // namespace dupereap
