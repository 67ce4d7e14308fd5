// What assistive technology (a screen reader) calls each control of Form1
// and says it does. Every such text of the window is in this one table, so
// that a translation of the window has one place to go. The names follow
// the visible captions: each side's controls are named after its group's
// caption (比較元, 削除対象), so that the two sides' lists, boxes and check
// boxes can be told apart.
#include "app/window/form1.h"
#include "text/translated_text.h"

namespace dupereap {

namespace {

struct AccessibleText {
  vcl::TControl& control;
  // UTF-8; none for a control called by its caption, which changes (the
  // start button becomes 「中止」 while a run goes on).
  const char* name;
  const char* description;
};

}  // namespace

void TForm1::SetAccessibleTexts() {
  const AccessibleText texts[] = {
      {*this, "DUPEREAP",
       N_("削除対象フォルダーから、比較元フォルダーのファイルと内容が同じファイルを"
       "削除します")},
      {Button1, nullptr,
       N_("比較元と削除対象を比較し、比較元のファイルと内容が同じ削除対象のファイル"
       "を削除します。実行中は押すと中止します")},
      {cbForce, N_("書き込み禁止属性でも強制削除"),
       N_("オンにすると、書き込み禁止属性の付いたファイルも削除します")},
      {GroupBox1, N_("比較元"), N_("比較の基準にするフォルダーです。ここのファイルは削除しません")},
      {DriveComboBox1, N_("比較元 ドライブ"), N_("比較元のドライブを選びます")},
      {DirectoryListBox1, N_("比較元 フォルダー一覧"),
       N_("比較元のフォルダーを選びます。ダブルクリックか Enter キーで、選んだ"
       "フォルダーに移ります")},
      {Edit1, N_("比較元 パス"),
       N_("比較元のフォルダーのパスです。ドライブのルートか既存のフォルダーを入力すると、"
       "フォルダー一覧がそこに移ります")},
      {CheckBox2, N_("比較元 サブディレクトリも比較"),
       N_("オンにすると、比較元のサブディレクトリのファイルも比較します")},
      {StringGrid1, N_("比較元 ファイル一覧"), N_("比較元のファイルの一覧を保持します（表示しません）")},
      {GroupBox2, N_("削除対象"),
       N_("比較元と内容が同じファイルを削除するフォルダーです")},
      {DriveComboBox2, N_("削除対象 ドライブ"), N_("削除対象のドライブを選びます")},
      {DirectoryListBox2, N_("削除対象 フォルダー一覧"),
       N_("削除対象のフォルダーを選びます。ダブルクリックか Enter キーで、選んだ"
       "フォルダーに移ります")},
      {Edit2, N_("削除対象 パス"),
       N_("削除対象のフォルダーのパスです。ドライブのルートか既存のフォルダーを入力"
       "すると、フォルダー一覧がそこに移ります")},
      {CheckBox3, N_("削除対象 サブディレクトリも比較"),
       N_("オンにすると、削除対象のサブディレクトリのファイルも比較します")},
      {StringGrid2, N_("削除対象 ファイル一覧"),
       N_("削除対象のファイルの一覧を保持します（表示しません）")},
      {Panel1, N_("ログと進行状況"), N_("処理のログと進行状況を表示します")},
      {Gauge1, N_("進行状況"), N_("削除対象のファイルのうち、処理を終えた割合を示します")},
      {Memo1, N_("ログ"), N_("処理の経過と結果を表示します")},
      {cbRmDir, N_("空になったディレクトリは削除"),
       N_("オンにすると、ファイルを削除して空になった削除対象のディレクトリも削除します")},
  };
  for (const AccessibleText& t : texts) {
    if (t.name != nullptr) t.control.SetAccessibleName(Tr(t.name));
    t.control.SetAccessibleDescription(Tr(t.description));
  }
}

}  // namespace dupereap
