// Form1, the program's one window: the two folder pickers, the options, the
// start/stop button, and the log pane with the progress gauge below it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/sweep_run.h"
#include "dos/file_services.h"
#include "ui/vcl/directory_list_box.h"
#include "ui/vcl/drive_combo_box.h"
#include "ui/vcl/form.h"
#include "ui/vcl/gauge.h"
#include "ui/vcl/memo.h"
#include "ui/vcl/std_controls.h"
#include "ui/vcl/string_grid.h"

namespace dupereap {

class RunStartCheck;
class WindowRunPorts;

class TForm1 : public vcl::TForm {
 public:
  // The window in its designed state, over `files`; both folder lists start
  // at the current directory of `files`.
  explicit TForm1(FileServices& files);
  ~TForm1() override;

  // Published handlers.
  void FormCreate(vcl::TObject* Sender);
  void FormResize(vcl::TObject* Sender);
  void Button1Click(vcl::TObject* Sender);
  void Button1Click2(vcl::TObject* Sender);
  void DirectoryListBox1Change(vcl::TObject* Sender);
  void DirectoryListBox2Change(vcl::TObject* Sender);
  void Edit1Change(vcl::TObject* Sender);
  void Edit2Change(vcl::TObject* Sender);
  void Edit1Enter(vcl::TObject* Sender);
  void Edit2Enter(vcl::TObject* Sender);
  void Edit1Exit(vcl::TObject* Sender);
  void Edit2Exit(vcl::TObject* Sender);
  void Memo1Change(vcl::TObject* Sender);

  // Removes `folder` and its emptied ancestors, moving the two folder lists
  // off each folder before it goes; returns how many it removed.
  int RmEmptyDir(const std::string& folder, std::vector<std::string>& removed);

  // True while a run is in progress.
  bool RunInProgress() const { return run_->InProgress(); }
  // How many threads read and compare ahead of the runs (1, none, unless
  // set).
  void SetJobs(int jobs) { run_->SetJobs(jobs); }
  // What the runs do with each duplicate (erase, as designed, unless set);
  // the services must act accordingly (dupereap's --trash and --dry-run).
  // The caption tells a mode other than erasing. Not during a run.
  void SetErasureMode(ErasureMode mode);
  ErasureMode Mode() const { return run_->Mode(); }
  // Asked before each run starts (null: nothing is); must outlive its use.
  void SetRunStartCheck(RunStartCheck* check) { start_check_ = check; }

  // The controls, containers before what they hold.
  vcl::TButton Button1;
  vcl::TCheckBox cbForce;
  vcl::TGroupBox GroupBox1;
  vcl::TDriveComboBox DriveComboBox1;
  vcl::TDirectoryListBox DirectoryListBox1;
  vcl::TEdit Edit1;
  vcl::TCheckBox CheckBox2;
  vcl::TStringGrid StringGrid1;
  vcl::TGroupBox GroupBox2;
  vcl::TDriveComboBox DriveComboBox2;
  vcl::TDirectoryListBox DirectoryListBox2;
  vcl::TEdit Edit2;
  vcl::TCheckBox CheckBox3;
  vcl::TStringGrid StringGrid2;
  vcl::TPanel Panel1;
  vcl::TGauge Gauge1;
  vcl::TMemo Memo1;
  vcl::TCheckBox cbRmDir;

  // The two inventories, held for StringGrid1 and StringGrid2.
  FileInventory ReferenceInventory;
  FileInventory SweepInventory;

 protected:
  // The minimum tracking size 360 x 320.
  void WMGetMinMaxInfo(vcl::TMinMaxInfo& info) override;

 private:
  void SetDesignedState();
  // The names and descriptions assistive technology gives the controls.
  void SetAccessibleTexts();
  void MovePickerToTypedPath(vcl::TEdit& edit, vcl::TDirectoryListBox& list);

  FileServices& files_;
  std::unique_ptr<WindowRunPorts> ports_;
  std::unique_ptr<SweepRun> run_;
  RunStartCheck* start_check_ = nullptr;
};

// The program-wide reference to the window, set from the start of its
// creation.
extern TForm1* Form1;

// The log pane's scroll-bar rule: shown once the line count reaches the
// number of font-height lines that fit in the pane; nothing for no pane.
void UpdateMemoScrollBar(vcl::TMemo* memo);

}  // namespace dupereap
