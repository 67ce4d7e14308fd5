/*
 * Turns DOS codes and exceptions into the texts the error box shows: IOError has IOErrorMessage
 * word its code once, on construction, and ExceptionMessage later hands that stored text back.
 */
#include "dos/dos_error.h"

#include <new>

#include "text/sjis_text.h"
#include "text/translated_text.h"

namespace dupereap {

Error::Error(std::string sjis_message) : message_(std::move(sjis_message)) {}

// In the language set when the error is raised (the programs set it at
// their start).
std::string IOErrorMessage(int dos_code) {
  switch (dos_code) {
    case 2:
      return Tr("ファイルが見つかりません");
    case 3:
      return Tr("不正なファイル名です");
    case 4:
      return Tr("オープンしたファイルが多すぎます");
    case 5:
      return Tr("ファイルへのアクセスが拒否されました");
    case 15:
      return Tr("無効なドライブです");
    case 100:
      return Tr("ファイルの末尾以降を読み込みました");
    case 101:
      return Tr("ディスクがいっぱいです");
    case 106:
      return Tr("入力値が数値ではありません");
    default:
      // A code without a wording of its own keeps its number in view: 32 gives "I/O エラー (32)".
      return FillIn(Tr("I/O エラー (%1)"), {DecimalText(dos_code)});
  }
}

IOError::IOError(int dos_code)
    : Error(IOErrorMessage(dos_code)), code_(dos_code) {}

OutOfMemoryError::OutOfMemoryError() : Error(Tr("メモリが足りません")) {}

std::string ExceptionMessage(const std::exception& e) {
  if (auto* own = dynamic_cast<const Error*>(&e)) return own->Message();
  // std::bad_alloc does not derive from Error, so it needs its own check to get the same text as
  // OutOfMemoryError.
  if (dynamic_cast<const std::bad_alloc*>(&e)) {
    return Tr("メモリが足りません");
  }
  return e.what();
}

}  // namespace dupereap
