#include "app/window/form1.h"

#include "app/window/window_run_ports.h"
#include "engine/rm_empty_dir.h"
#include "text/translated_text.h"

namespace dupereap {

TForm1* Form1 = nullptr;

using vcl::TAlign;
using vcl::TNotifyEvent;

TForm1::TForm1(FileServices& files)
    : Button1(this),
      cbForce(this),
      GroupBox1(this),
      DriveComboBox1(&GroupBox1, files),
      DirectoryListBox1(&GroupBox1, files),
      Edit1(&GroupBox1),
      CheckBox2(&GroupBox1),
      StringGrid1(&GroupBox1),
      GroupBox2(this),
      DriveComboBox2(&GroupBox2, files),
      DirectoryListBox2(&GroupBox2, files),
      Edit2(&GroupBox2),
      CheckBox3(&GroupBox2),
      StringGrid2(&GroupBox2),
      Panel1(this),
      Gauge1(&Panel1),
      Memo1(&Panel1),
      cbRmDir(this),
      files_(files),
      ports_(std::make_unique<WindowRunPorts>(*this)) {
  Form1 = this;
  // ports_ is made in the initializer list and must exist before this line, which dereferences it
  // for five of the run's ports.
  run_ = std::make_unique<SweepRun>(SweepPorts{
      *ports_, *ports_, *ports_, *ports_, DirectoryListBox1, DirectoryListBox2,
      *ports_, files_, ReferenceInventory, SweepInventory});
  // As the command-line tool's default.
  run_->SetJobs(DefaultJobs());
  SetDesignedState();
}

TForm1::~TForm1() {
  // When a newer form has taken the global over, destroying the older one leaves it alone.
  if (Form1 == this) Form1 = nullptr;
}

// The state of the form designer's tables, its texts in the language set
// at the program's start (English ones fit the same sizes).
void TForm1::SetDesignedState() {
  SetCaption("DUPEREAP");
  SetBounds(392, 132, 386, 448);  // outer; client 378 x 424

  Button1.SetBounds(280, 200, 89, 33);
  Button1.SetTabOrder(0);
  Button1.SetCaption(Tr("開始"));

  cbForce.SetBounds(8, 200, 201, 17);
  cbForce.SetTabOrder(1);
  cbForce.SetCaption(Tr("書き込み禁止属性でも強制削除"));
  cbForce.SetChecked(false);

  struct Side {
    vcl::TGroupBox& box;
    const char* caption;
    int left;
    int tab_order;
    vcl::TDriveComboBox& drives;
    vcl::TDirectoryListBox& folders;
    vcl::TEdit& edit;
    const char* edit_text;
    vcl::TCheckBox& subfolders;
    vcl::TStringGrid& grid;
  };
  // Both sides share one layout and differ only in these values. The boxes are 177 wide, so they
  // span 8 to 185 and 193 to 370, which leaves 8 free at the right of the 378 client width. The
  // captions are only marked with N_ here; Tr translates them in the loop.
  const Side sides[] = {
      {GroupBox1, N_("比較元"), 8, 2, DriveComboBox1, DirectoryListBox1, Edit1,
       "Edit1", CheckBox2, StringGrid1},
      {GroupBox2, N_("削除対象"), 193, 3, DriveComboBox2, DirectoryListBox2, Edit2,
       "Edit2", CheckBox3, StringGrid2},
  };
  for (const Side& s : sides) {
    s.box.SetBounds(s.left, 0, 177, 193);
    s.box.SetTabOrder(s.tab_order);
    s.box.SetCaption(Tr(s.caption));
    s.drives.SetBounds(8, 16, 161, 19);
    s.drives.SetTabOrder(0);
    s.drives.SetDirList(&s.folders);
    s.folders.SetBounds(8, 40, 161, 97);
    s.folders.SetTabOrder(1);
    s.edit.SetBounds(8, 144, 161, 20);
    s.edit.SetTabOrder(2);
    s.edit.SetText(s.edit_text);
    s.subfolders.SetBounds(8, 168, 153, 17);
    s.subfolders.SetTabOrder(3);
    s.subfolders.SetCaption(Tr("サブディレクトリも比較"));
    s.subfolders.SetChecked(true);
    s.grid.SetBounds(24, 48, 136, 40);
    s.grid.SetTabOrder(4);
    // The grid lies inside the folder list's rectangle, so showing it would make the two overlap.
    s.grid.SetVisible(false);
  }

  // 240 + 184 reaches the client height of 424. Inside the panel the memo ends at 158, where the
  // gauge begins, with one pixel free around the pair.
  Panel1.SetBounds(0, 240, 378, 184);
  Panel1.SetTabOrder(4);
  Panel1.SetCaption("Panel1");
  Panel1.SetAlign(TAlign::alBottom);
  Gauge1.SetBounds(1, 158, 376, 25);
  Gauge1.SetAlign(TAlign::alBottom);
  Memo1.SetBounds(1, 1, 376, 157);
  Memo1.SetTabOrder(0);
  Memo1.SetAlign(TAlign::alClient);

  cbRmDir.SetBounds(8, 216, 209, 17);
  cbRmDir.SetTabOrder(5);
  cbRmDir.SetCaption(Tr("空になったディレクトリは削除"));
  cbRmDir.SetChecked(false);

  // The handlers are attached after the texts and checks are set, so a change event raised by
  // those setters finds none of them.
  OnCreate = TNotifyEvent::Of(this, &TForm1::FormCreate);
  OnResize = TNotifyEvent::Of(this, &TForm1::FormResize);
  Button1.OnClick = TNotifyEvent::Of(this, &TForm1::Button1Click);
  DirectoryListBox1.OnChange =
      TNotifyEvent::Of(this, &TForm1::DirectoryListBox1Change);
  DirectoryListBox2.OnChange =
      TNotifyEvent::Of(this, &TForm1::DirectoryListBox2Change);
  Edit1.OnChange = TNotifyEvent::Of(this, &TForm1::Edit1Change);
  Edit2.OnChange = TNotifyEvent::Of(this, &TForm1::Edit2Change);
  Edit1.OnEnter = TNotifyEvent::Of(this, &TForm1::Edit1Enter);
  Edit2.OnEnter = TNotifyEvent::Of(this, &TForm1::Edit2Enter);
  Edit1.OnExit = TNotifyEvent::Of(this, &TForm1::Edit1Exit);
  Edit2.OnExit = TNotifyEvent::Of(this, &TForm1::Edit2Exit);
  Memo1.OnChange = TNotifyEvent::Of(this, &TForm1::Memo1Change);

  SetAccessibleTexts();
}

void TForm1::Button1Click(vcl::TObject* /*Sender*/) {
  // A refusal leaves through the error box before the run's first line.
  if (start_check_ != nullptr && !run_->InProgress()) {
    start_check_->BeforeRun(DirectoryListBox2.CurrentFolder(),
                            DirectoryListBox1.CurrentFolder());
  }
  run_->Run();
}

void TForm1::SetErasureMode(ErasureMode mode) {
  run_->SetErasureMode(mode);
  // The designed caption in the designed mode; the others say theirs, so
  // that a window that will not erase is told from one that will.
  switch (mode) {
    case ErasureMode::kErase:
      SetCaption("DUPEREAP");
      break;
    case ErasureMode::kTrash:
      SetCaption(Tr("DUPEREAP（ごみ箱へ移動）"));
      break;
    case ErasureMode::kPreview:
      SetCaption(Tr("DUPEREAP（プレビュー）"));
      break;
  }
}

void TForm1::Button1Click2(vcl::TObject* /*Sender*/) { run_->RequestStop(); }

int TForm1::RmEmptyDir(const std::string& folder,
                       std::vector<std::string>& removed) {
  // The caller's list may already hold folders: 3 on entry and 5 afterwards return 2.
  const size_t before = removed.size();
  // Qualified because the bare name would find this member, not the free function.
  dupereap::RmEmptyDir(files_, DirectoryListBox1, DirectoryListBox2, folder,
                       removed);
  return static_cast<int>(removed.size() - before);
}

}  // namespace dupereap
