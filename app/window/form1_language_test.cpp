// The window in each language: captions, the log of a run, the error box,
// what a screen reader is told; English within the designed sizes.
#include <QCheckBox>
#include <QPushButton>
#include <filesystem>

#include "app/window/form1_fixture.h"
#include "text/cp932.h"

namespace dupereap::testing {
namespace {

// One language's expected texts, kept in UTF-8 as the source has them. The tests pass them through
// Sjis before comparing with captions, log lines and boxes, which the window holds in Shift-JIS.
// Both tables below fill the fields by position, so a new field needs its value at the same place
// in each.
struct Texts {
  MessageLanguage language;
  const char* reference;
  const char* sweep;
  const char* start;
  const char* stop;
  const char* force;
  const char* subfolders;
  const char* remove_folders;
  // The whole log of the one-pair run, in order. ErrorBox picks the sweep count by its index, 4,
  // so a line added before it shifts that index.
  std::vector<const char*> log;
  const char* vanished_box;
  // Compared without Sjis, since it is read from the Qt widget as UTF-8.
  const char* reference_drive_name;
};

// GoogleTest finds this by argument-dependent lookup and prints the language for a failed case,
// not the bytes of the struct.
void PrintTo(const Texts& t, std::ostream* os) {
  *os << (t.language == MessageLanguage::kEnglish ? "English" : "Japanese");
}

const Texts kJapanese = {
    MessageLanguage::kJapanese,
    "比較元",
    "削除対象",
    "開始",
    "中止",
    "書き込み禁止属性でも強制削除",
    "サブディレクトリも比較",
    "空になったディレクトリは削除",
    {"処理を開始します", "比較元ファイル検索中", "比較元1件検索しました",
     "削除対象ファイル検索中", "削除対象1件検索しました",
     "c:\\ref\\A.TXTとc:\\sweep\\B.TXTは同じファイルです",
     "c:\\sweep\\B.TXTを削除しました", "終了しました"},
    "ファイルが見つかりません。",
    "比較元 ドライブ",
};

const Texts kEnglish = {
    MessageLanguage::kEnglish,
    "Reference",
    "Sweep",
    "Start",
    "Stop",
    "Delete read-only files too",
    "Include subfolders",
    "Delete emptied folders",
    {"Starting", "Listing the reference files", "Found 1 reference files",
     "Listing the sweep files", "Found 1 sweep files",
     "Same content: c:\\ref\\A.TXT and c:\\sweep\\B.TXT",
     "Deleted c:\\sweep\\B.TXT", "Finished"},
    "File not found.",
    "Reference drive",
};

class LanguageTest : public Form1Test,
                     public ::testing::WithParamInterface<Texts> {
 protected:
  void SetUp() override {
    // Must come before Start, which creates the window and its captions; the fixture's constructor
    // has already chosen Japanese.
    SetMessageLanguage(GetParam().language);
    drives.WriteFile('c', "REF/A.TXT", "same bytes");
    drives.WriteFile('c', "SWEEP/B.TXT", "same bytes");
    Start();
    Show();
    form->DirectoryListBox1.MoveTo("c:\\REF");
    form->DirectoryListBox2.MoveTo("c:\\SWEEP");
  }
};

TEST_P(LanguageTest, CaptionsAndAccessibleNames) {
  const Texts& t = GetParam();
  EXPECT_EQ(form->GroupBox1.Caption(), Sjis(t.reference));
  EXPECT_EQ(form->GroupBox2.Caption(), Sjis(t.sweep));
  EXPECT_EQ(form->Button1.Caption(), Sjis(t.start));
  EXPECT_EQ(form->cbForce.Caption(), Sjis(t.force));
  EXPECT_EQ(form->CheckBox2.Caption(), Sjis(t.subfolders));
  EXPECT_EQ(form->CheckBox3.Caption(), Sjis(t.subfolders));
  EXPECT_EQ(form->cbRmDir.Caption(), Sjis(t.remove_folders));
  EXPECT_EQ(form->DriveComboBox1.Widget()->accessibleName().toStdString(),
            t.reference_drive_name);
}

TEST_P(LanguageTest, RunLogAndButton) {
  const Texts& t = GetParam();
  std::string caption_during_run;
  // The condition holds at once, so the caption is taken at the first yield. Without a yield the
  // string stays empty and the comparison with the stop caption fails.
  AtYield([] { return true; },
          [&] { caption_during_run = form->Button1.Caption(); });
  // Returns only when the run has ended, so the log and the restored caption can be read straight
  // after.
  Click(form->Button1);
  EXPECT_EQ(caption_during_run, Sjis(t.stop));
  std::vector<std::string> expected;
  for (const char* line : t.log) expected.push_back(Sjis(line));
  EXPECT_EQ(LogLines(), expected);
  EXPECT_EQ(form->Button1.Caption(), Sjis(t.start));
  EXPECT_TRUE(boxes.empty());
}

TEST_P(LanguageTest, ErrorBox) {
  const Texts& t = GetParam();
  form->SetJobs(1);  // the comparison after the walk's first yield
  // Once this line is logged both folders are listed, so A.TXT is in the reference inventory but
  // not yet compared. Removing it earlier could just leave it out of the listing, with no error
  // box.
  const std::string sweep_count = Sjis(t.log[4]);
  AtYield([&] { return LogHas(sweep_count); },
          [&] { std::filesystem::remove(drives.HostPath('c', "REF/A.TXT")); });
  Click(form->Button1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Sjis(t.vanished_box));
}

// The texts fit the designed sizes: no check box or button needs more
// width than the designer gave it (the window keeps its layout in English).
TEST_P(LanguageTest, CaptionsFitTheDesignedSizes) {
  for (vcl::TWinControl* control :
       std::initializer_list<vcl::TWinControl*>{&form->Button1, &form->cbForce,
                                                &form->CheckBox2, &form->CheckBox3,
                                                &form->cbRmDir}) {
    QWidget* widget = control->Widget();
    // FormResize moves Button1 but sets none of these widths, so the result holds for every window
    // size.
    EXPECT_LE(widget->sizeHint().width(), widget->width())
        << widget->accessibleName().toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageTest,
                         ::testing::Values(kJapanese, kEnglish),
                         [](const auto& info) {
                           // Names the cases by language; GoogleTest would otherwise number them 0
                           // and 1. The names must be unique and free of spaces.
                           return info.param.language ==
                                          MessageLanguage::kEnglish
                                      ? std::string("English")
                                      : std::string("Japanese");
                         });

}  // namespace
}  // namespace dupereap::testing
