#include "dos/dos_error.h"

#include <new>

#include "text/cp932.h"
#include "text/sjis_text.h"

namespace dupereap {

Error::Error(std::string sjis_message) : message_(std::move(sjis_message)) {}

std::string IOErrorMessage(int dos_code) {
  switch (dos_code) {
    case 2:
      return Sjis("ファイルが見つかりません");
    case 3:
      return Sjis("不正なファイル名です");
    case 4:
      return Sjis("オープンしたファイルが多すぎます");
    case 5:
      return Sjis("ファイルへのアクセスが拒否されました");
    case 15:
      return Sjis("無効なドライブです");
    case 100:
      return Sjis("ファイルの末尾以降を読み込みました");
    case 101:
      return Sjis("ディスクがいっぱいです");
    case 106:
      return Sjis("入力値が数値ではありません");
    default:
      return Sjis("I/O エラー (") + DecimalText(dos_code) + ")";
  }
}

IOError::IOError(int dos_code)
    : Error(IOErrorMessage(dos_code)), code_(dos_code) {}

OutOfMemoryError::OutOfMemoryError() : Error(Sjis("メモリが足りません")) {}

std::string ExceptionMessage(const std::exception& e) {
  if (auto* own = dynamic_cast<const Error*>(&e)) return own->Message();
  if (dynamic_cast<const std::bad_alloc*>(&e)) {
    return Sjis("メモリが足りません");
  }
  return e.what();
}

}  // namespace dupereap
