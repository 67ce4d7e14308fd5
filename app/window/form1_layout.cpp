// Form1's size rules: the minimum tracking size, the layout rules applied at
// every size event, and the log pane's scroll-bar rule.
#include <cstdlib>

#include "app/window/form1.h"

namespace dupereap {

void TForm1::WMGetMinMaxInfo(vcl::TMinMaxInfo& info) {
  info.ptMinTrackSize = {360, 320};
}

// W and H are the outer size; Panel1 is already docked to the bottom of the
// new client area.
void TForm1::FormResize(vcl::TObject* /*Sender*/) {
  const int W = Width();
  const int H = Height();
  Button1.SetLeft(W - 16 - Button1.Width());
  Panel1.SetHeight(H - 264);
  UpdateMemoScrollBar(&Memo1);
  GroupBox1.SetWidth(W / 2 - 15);
  DriveComboBox1.SetWidth(GroupBox1.Width() - 16);
  DirectoryListBox1.SetWidth(GroupBox1.Width() - 16);
  Edit1.SetWidth(GroupBox1.Width() - 16);
  GroupBox2.SetLeft(W / 2 + 1);
  GroupBox2.SetWidth(W / 2 - 15);
  DriveComboBox2.SetWidth(GroupBox2.Width() - 16);
  DirectoryListBox2.SetWidth(GroupBox2.Width() - 16);
  Edit2.SetWidth(GroupBox2.Width() - 16);
}

void TForm1::Memo1Change(vcl::TObject* Sender) {
  if (auto* memo = dynamic_cast<vcl::TMemo*>(Sender)) UpdateMemoScrollBar(memo);
}

void UpdateMemoScrollBar(vcl::TMemo* memo) {
  if (memo == nullptr) return;
  const int h = std::abs(memo->FontHeight());
  const int64_t n = memo->LineCount();
  const bool shown = n > 0 && h > 0 && n >= memo->ClientHeight() / h;
  memo->ShowVerticalScrollBar(shown);
}

}  // namespace dupereap
