// The exact texts of the run's lines, with a path that is longer than 255
// bytes: nothing is cut.
#include "engine/run_messages.h"

#include <gtest/gtest.h>

#include "text/cp932.h"

namespace dupereap {
namespace {

// Passes only while Tr yields the Japanese texts themselves, so a reworded line must be changed
// here as well.
TEST(RunMessagesTest, EveryLineHasItsExactText) {
  // In Shift-JIS the second byte of 表 is 0x5C, the same as a backslash, so this path shows that
  // joining leaves such a byte alone.
  const std::string a = Sjis("c:\\work\\表\\A.TXT");
  const std::string b = "c:\\ref\\A.TXT";
  struct Case {
    // Held by value: most of the functions return a temporary, and the two captions are copied
    // from their references.
    std::string line;
    const char* utf8;
  };
  const Case cases[] = {
      {RunStartsLine(), "処理を開始します"},
      {ReferenceScanLine(), "比較元ファイル検索中"},
      {ReferenceCountLine(12), "比較元12件検索しました"},
      {SweepScanLine(), "削除対象ファイル検索中"},
      {SweepCountLine(0), "削除対象0件検索しました"},
      {IdenticalPairLine(b, a),
       "c:\\ref\\A.TXTとc:\\work\\表\\A.TXTは同じファイルです"},
      {AttributeErrorLine(a),
       "c:\\work\\表\\A.TXTのファイル属性指定でエラーが発生しました"},
      {FileErasedLine("c:\\work\\A.TXT"), "c:\\work\\A.TXTを削除しました"},
      {FolderRemovedLine("c:\\work\\OLD"), "c:\\work\\OLDを削除しました"},
      {EraseFailedLine(a), "c:\\work\\表\\A.TXTを削除できませんでした"},
      {FileTrashedLine(a), "c:\\work\\表\\A.TXTをごみ箱に移動しました"},
      {TrashFailedLine(a), "c:\\work\\表\\A.TXTをごみ箱に移動できませんでした"},
      {PreviewErasedLine(a),
       "c:\\work\\表\\A.TXTを削除します（プレビューのため削除していません）"},
      {PreviewFolderRemovedLine("c:\\work\\OLD"),
       "c:\\work\\OLDを削除します（プレビューのため削除していません）"},
      {RunEndsLine(), "終了しました"},
      {StopRequestedLine(), "処理を中止します"},
      {StartCaption(), "開始"},
      {StopCaption(), "中止"},
  };
  for (const Case& c : cases) {
    // The expected text is converted whole, path included, so the comparison is byte for byte in
    // Shift-JIS.
    EXPECT_EQ(c.line, Sjis(c.utf8));
  }
}

TEST(RunMessagesTest, LongPathsAreNotCut) {
  // 3 + 400 = 403 bytes, past the 255 a length byte could hold.
  const std::string path = "c:\\" + std::string(400, 'A');
  EXPECT_EQ(FileErasedLine(path), path + Sjis("を削除しました"));
  // A large count is written as plain digits, with no grouping separator.
  EXPECT_EQ(ReferenceCountLine(100000), Sjis("比較元100000件検索しました"));
}

}  // namespace
}  // namespace dupereap
