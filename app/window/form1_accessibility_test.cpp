// The window as assistive technology (a screen reader) reads it: every
// control found in the accessibility tree with a name and a description,
// each side's controls named after its group, the gauge a progress bar with
// the run's values, the folder lists' current line the focused item.
#include <QAccessible>
#include <QListWidget>
#include <map>
#include <set>

#include "app/window/form1_fixture.h"
#include "text/cp932.h"
#include "ui/vcl/qt_text.h"

namespace dupereap::testing {
namespace {

// The interfaces of the tree below `node`, by the object each stands for
// (list lines stand for none).
void CollectTree(QAccessibleInterface* node,
                 std::map<QObject*, QAccessibleInterface*>& out, int depth = 0) {
  ASSERT_LT(depth, 20) << "the tree loops";
  for (int i = 0; i < node->childCount(); ++i) {
    QAccessibleInterface* child = node->child(i);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->parent(), node) << "child " << i << " of "
                                     << node->text(QAccessible::Name).toStdString();
    if (child->object() != nullptr) out.emplace(child->object(), child);
    CollectTree(child, out, depth + 1);
  }
}

void CollectControls(const vcl::TWinControl& parent,
                     std::vector<vcl::TControl*>& out) {
  for (vcl::TControl* c : parent.Controls()) {
    out.push_back(c);
    if (auto* w = dynamic_cast<vcl::TWinControl*>(c)) CollectControls(*w, out);
  }
}

std::string Utf8(const QString& text) { return text.toStdString(); }
std::string Utf8(const std::string& sjis) { return Utf8(vcl::ToQt(sjis)); }

class AccessibilityTest : public Form1Test {
 protected:
  // The folders are there before the window reads them: on the offscreen
  // platform no screen reader listens, so Qt does not tell the tree's
  // interfaces of a list's lines rebuilt later (it would with one).
  void SetUp() override {
    drives.MakeFolder('c', "A");
    drives.MakeFolder('c', "B");
    Start();
    Show();
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(form->Widget());
    ASSERT_NE(root, nullptr);
    CollectTree(root, tree);
  }

  // The control's interface as found in the window's tree.
  QAccessibleInterface* Node(const vcl::TControl& control) {
    const auto at = tree.find(control.Widget());
    return at == tree.end() ? nullptr : at->second;
  }
  std::string Name(const vcl::TControl& control) {
    QAccessibleInterface* node = Node(control);
    return node == nullptr ? "" : Utf8(node->text(QAccessible::Name));
  }

  std::map<QObject*, QAccessibleInterface*> tree;
};

TEST_F(AccessibilityTest, EveryControlIsInTheTreeWithANameAndADescription) {
  std::vector<vcl::TControl*> controls;
  CollectControls(*form, controls);
  ASSERT_EQ(controls.size(), 18u);
  std::set<std::string> names;
  for (vcl::TControl* control : controls) {
    const char* type = control->Widget()->metaObject()->className();
    QAccessibleInterface* node = Node(*control);
    ASSERT_NE(node, nullptr) << type;
    const std::string name = Utf8(node->text(QAccessible::Name));
    EXPECT_FALSE(name.empty()) << type;
    EXPECT_FALSE(node->text(QAccessible::Description).isEmpty()) << name;
    // Two controls of one name could not be told apart by ear.
    EXPECT_TRUE(names.insert(name).second) << name;
  }
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form->Widget());
  EXPECT_EQ(Utf8(window->text(QAccessible::Name)), "DUPEREAP");
  EXPECT_FALSE(window->text(QAccessible::Description).isEmpty());
}

// Each side's controls are named after its group's caption, so that the
// two folder lists, drive boxes, path boxes and check boxes differ.
TEST_F(AccessibilityTest, EachSidesControlsAreNamedAfterItsGroup) {
  for (vcl::TGroupBox* box : {&form->GroupBox1, &form->GroupBox2}) {
    const std::string caption = Utf8(box->Caption());
    EXPECT_EQ(Name(*box), caption);
    ASSERT_EQ(box->Controls().size(), 5u);
    for (vcl::TControl* control : box->Controls()) {
      EXPECT_EQ(Name(*control).rfind(caption + " ", 0), 0u) << Name(*control);
    }
  }
  EXPECT_EQ(Name(form->DirectoryListBox1), "比較元 フォルダー一覧");
  EXPECT_EQ(Name(form->DirectoryListBox2), "削除対象 フォルダー一覧");
  EXPECT_EQ(Name(form->CheckBox3), "削除対象 サブディレクトリも比較");
}

// The controls outside the groups are called by their captions; the start
// button by the one it shows, 「中止」 while a run goes on.
TEST_F(AccessibilityTest, ControlsOutsideTheGroupsAreCalledByTheirCaptions) {
  EXPECT_EQ(Name(form->cbForce), Utf8(form->cbForce.Caption()));
  EXPECT_EQ(Name(form->cbRmDir), Utf8(form->cbRmDir.Caption()));
  EXPECT_EQ(Name(form->Button1), "開始");
  form->Button1.SetCaption(Sjis("中止"));
  EXPECT_EQ(Name(form->Button1), "中止");
}

TEST_F(AccessibilityTest, GaugeIsAProgressBarWithTheRunsValues) {
  QAccessibleInterface* gauge = Node(form->Gauge1);
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->role(), QAccessible::ProgressBar);
  EXPECT_EQ(Name(form->Gauge1), "進行状況");
  QAccessibleValueInterface* value = gauge->valueInterface();
  ASSERT_NE(value, nullptr);
  form->Gauge1.SetMaxValue(40);
  form->Gauge1.SetProgress(10);
  EXPECT_EQ(value->minimumValue().toLongLong(), 0);
  EXPECT_EQ(value->maximumValue().toLongLong(), 40);
  EXPECT_EQ(value->currentValue().toLongLong(), 10);
  EXPECT_EQ(Utf8(gauge->text(QAccessible::Value)), "25%");
  form->Gauge1.SetProgress(41);  // ignored by the gauge, so by its reader
  EXPECT_EQ(value->currentValue().toLongLong(), 10);
}

// The line that is current is the focused item, as the dotted frame shows
// it; a click on another line moves it there.
TEST_F(AccessibilityTest, FolderListsReportTheirCurrentLineFocused) {
  for (vcl::TDirectoryListBox* list :
       {&form->DirectoryListBox1, &form->DirectoryListBox2}) {
    list->SetFocus();
    QApplication::processEvents();
    QAccessibleInterface* node = Node(*list);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::List);
    ASSERT_EQ(node->childCount(), 3);  // c:\, a, b
    for (int current : {0, 2}) {
      auto* view = static_cast<QListWidget*>(list->Widget());
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                        view->visualItemRect(view->item(current)).center());
      ASSERT_EQ(list->ItemIndex(), current);
      for (int i = 0; i < node->childCount(); ++i) {
        EXPECT_EQ(node->child(i)->state().focused, i == current)
            << "line " << i << " with line " << current << " current";
      }
      EXPECT_EQ(Utf8(node->child(current)->text(QAccessible::Name)),
                Utf8(list->Model().Entries()[current].label));
    }
  }
}

}  // namespace
}  // namespace dupereap::testing
