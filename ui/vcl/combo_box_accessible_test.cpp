// A drop-down list box is called by the name the program gave it, with the
// item it shows as its value, on every system; a box without a name is
// called by its item, as Qt calls it.
#include "ui/vcl/combo_box_accessible.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>

namespace dupereap::vcl {
namespace {

struct NameCase {
  const char* given;  // the accessible name set, or none
  const char* heard;
};

class ComboBoxAccessibleTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ComboBoxAccessibleTest, IsCalledByItsNameWithItsItemAsValue) {
  ComboBoxAccessible::Install();
  QComboBox box;
  box.addItems({QStringLiteral("c:"), QStringLiteral("d:")});
  box.setCurrentIndex(1);
  if (GetParam().given != nullptr) {
    box.setAccessibleName(QString::fromUtf8(GetParam().given));
  }
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&box);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role(), QAccessible::ComboBox);
  EXPECT_EQ(node->text(QAccessible::Name).toStdString(), GetParam().heard);
  EXPECT_EQ(node->text(QAccessible::Value).toStdString(), "d:");
  ASSERT_EQ(node->childCount(), 1);
  EXPECT_EQ(node->child(0)->object(), box.view());
  EXPECT_EQ(node->indexOfChild(node->child(0)), 0);
  EXPECT_TRUE(node->state().collapsed);
}

INSTANTIATE_TEST_SUITE_P(Names, ComboBoxAccessibleTest,
                         ::testing::Values(NameCase{"比較元 ドライブ", "比較元 ドライブ"},
                                           NameCase{nullptr, "d:"}));

}  // namespace
}  // namespace dupereap::vcl
