/*
 * Checks the error texts by code and by exception type, converting them from Shift-JIS to UTF-8
 * first so that they compare with the literals here.
 */
#include "dos/dos_error.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "text/cp932.h"

namespace dupereap {
namespace {

TEST(DosError, MessagesByCode) {
  struct Case {
    int code;
    const char* utf8;
  } cases[] = {
      {2, "ファイルが見つかりません"},
      {3, "不正なファイル名です"},
      {4, "オープンしたファイルが多すぎます"},
      {5, "ファイルへのアクセスが拒否されました"},
      {15, "無効なドライブです"},
      {100, "ファイルの末尾以降を読み込みました"},
      {101, "ディスクがいっぱいです"},
      {106, "入力値が数値ではありません"},
      {32, "I/O エラー (32)"},
      {21, "I/O エラー (21)"},
      {150, "I/O エラー (150)"},
  };
  // The last three rows have no wording of their own and must fall back to the numbered text.
  for (const auto& c : cases) {
    IOError e(c.code);
    EXPECT_EQ(e.Code(), c.code);
    EXPECT_EQ(ToUtf8ForDisplay(e.Message()), c.utf8) << c.code;
  }
}

TEST(DosError, ExceptionMessageCoversForeignExceptions) {
  EXPECT_EQ(ToUtf8ForDisplay(ExceptionMessage(OutOfMemoryError())),
            "メモリが足りません");
  EXPECT_EQ(ToUtf8ForDisplay(ExceptionMessage(std::bad_alloc())),
            "メモリが足りません");
  // A foreign exception's what() comes back unchanged, so plain ASCII needs no conversion; the
  // next check compares two Shift-JIS texts directly.
  EXPECT_EQ(ExceptionMessage(std::runtime_error("x")), "x");
  EXPECT_EQ(ExceptionMessage(IOError(2)), IOErrorMessage(2));
}

}  // namespace
}  // namespace dupereap
