// The folder pickers: each side's folder list writes its folder into the
// path edit box, except while the edit box has the focus; a typed drive root
// or existing folder moves the list.
#include "app/window/form1.h"

namespace dupereap {

void TForm1::FormCreate(vcl::TObject* /*Sender*/) {
  DirectoryListBox1Change(this);
  DirectoryListBox2Change(this);
}

void TForm1::DirectoryListBox1Change(vcl::TObject* /*Sender*/) {
  Edit1.SetText(DirectoryListBox1.CurrentFolder());
}

void TForm1::DirectoryListBox2Change(vcl::TObject* /*Sender*/) {
  Edit2.SetText(DirectoryListBox2.CurrentFolder());
}

// The text is read afresh at each use: the first move can change it through
// the list's change event.
void TForm1::MovePickerToTypedPath(vcl::TEdit& edit,
                                   vcl::TDirectoryListBox& list) {
  const std::string root = edit.Text();
  if (root.size() == 3 && root[1] == ':' && root[2] == '\\') list.MoveTo(root);
  // Every existing folder holds the NUL device.
  if (files_.FileExists(edit.Text() + "\\nul")) list.MoveTo(edit.Text());
}

void TForm1::Edit1Change(vcl::TObject* /*Sender*/) {
  MovePickerToTypedPath(Edit1, DirectoryListBox1);
}

void TForm1::Edit2Change(vcl::TObject* /*Sender*/) {
  MovePickerToTypedPath(Edit2, DirectoryListBox2);
}

void TForm1::Edit1Enter(vcl::TObject* /*Sender*/) {
  DirectoryListBox1.OnChange = {};
}

void TForm1::Edit2Enter(vcl::TObject* /*Sender*/) {
  DirectoryListBox2.OnChange = {};
}

void TForm1::Edit1Exit(vcl::TObject* /*Sender*/) {
  DirectoryListBox1.OnChange =
      vcl::TNotifyEvent::Of(this, &TForm1::DirectoryListBox1Change);
}

void TForm1::Edit2Exit(vcl::TObject* /*Sender*/) {
  DirectoryListBox2.OnChange =
      vcl::TNotifyEvent::Of(this, &TForm1::DirectoryListBox2Change);
}

}  // namespace dupereap
