/*
 * Shows the model's folders as an indented list and turns a double click or the Enter key into a
 * move of the model. The way back is by callback: a model change rebuilds the rows and then raises
 * OnChange, while a drive change goes to the drive box if one is attached. Rows and model entries
 * share their index, which is how a chosen row finds its folder.
 */
#include "ui/vcl/directory_list_box.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "ui/vcl/application.h"
#include "ui/vcl/drive_combo_box.h"
#include "ui/vcl/qt_text.h"

namespace dupereap::vcl {

namespace {

// These roles carry an entry's depth and open state from RebuildItems to the delegate's paint.
constexpr int kLevelRole = Qt::UserRole;
constexpr int kOpenRole = Qt::UserRole + 1;
constexpr int kIndentPerLevel = 8;
constexpr int kPictureWidth = 16;

// A folder picture, 14 x 11, drawn in code: a tab and a body, the open one
// with its front flap tilted.
void DrawFolder(QPainter& p, QPoint at, bool open) {
  // Saved and restored so that the shifted origin, pen and brush do not leak into the rest of the
  // line's painting.
  p.save();
  p.translate(at);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor body(0xC0, 0xC0, 0x00);
  const QColor front(0xFF, 0xFF, 0x80);
  p.setPen(Qt::black);
  p.setBrush(body);
  p.drawRect(0, 1, 5, 2);   // tab
  p.drawRect(0, 2, 12, 8);  // back
  if (open) {
    p.setBrush(front);
    const QPoint flap[] = {{2, 5}, {14, 5}, {12, 10}, {0, 10}};
    p.drawPolygon(flap, 4);
  }
  p.restore();
}

class FolderLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(TDirectoryListBox::kItemHeight);
    return size;
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const int level = index.data(kLevelRole).toInt();
    const bool open = index.data(kOpenRole).toBool();
    const QRect line = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(line, option.palette.color(selected ? QPalette::Highlight
                                                    : QPalette::Base));
    // At level 2 the picture starts 2 + 2 * 8 = 18 pixels from the line's left edge and the text
    // at 18 + 16 + 2 = 36.
    const int x = line.left() + 2 + level * kIndentPerLevel;
    DrawFolder(*p, QPoint(x, line.top() + 2), open);
    p->setFont(option.font);
    p->setPen(option.palette.color(selected ? QPalette::HighlightedText
                                            : QPalette::Text));
    const QRect text_area(x + kPictureWidth + 2, line.top(),
                          line.right() - x - kPictureWidth - 2, line.height());
    p->drawText(text_area, Qt::AlignVCenter | Qt::AlignLeft,
                index.data(Qt::DisplayRole).toString());
    // The view marks the current line so only while it has the focus.
    if (option.state & QStyle::State_HasFocus) {
      DrawFocusMark(*p, line, option.palette.color(
                                  selected ? QPalette::HighlightedText
                                           : QPalette::Text));
    }
  }

 private:
  // A native list's focus mark: a dotted frame just inside the line, every
  // other pixel, in the line's text colour so that it shows on the
  // selection as on the plain background.
  static void DrawFocusMark(QPainter& p, const QRect& line, const QColor& ink) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen dots(ink, 1, Qt::CustomDashLine);
    dots.setDashPattern({1, 1});
    p.setPen(dots);
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the rectangle's width and height; without the
    // adjustment it would spill into the next line.
    p.drawRect(line.adjusted(0, 0, -1, -1));
    p.restore();
  }
};

}  // namespace

TDirectoryListBox::TDirectoryListBox(TWinControl* parent, FileServices& files)
    : TWinControl(parent, new QListWidget), model_(files) {
  SetTabStop(true);
  QListWidget* list = List();
  // The view does not own its delegate; the list as parent deletes it.
  list->setItemDelegate(new FolderLineDelegate(list));
  // Lets the view measure one row for all, which holds because sizeHint gives each the same
  // height.
  list->setUniformItemSizes(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  model_.SetOnChange([this] {
    // Rows first, so that an OnChange handler already finds the new list and its current row.
    RebuildItems();
    OnChange(this);
  });
  model_.SetOnDriveChange([this](char drive) {
    if (drive_box_ != nullptr) drive_box_->ShowDrive(drive);
  });
  QObject::connect(
      list, &QListWidget::itemDoubleClicked, list,
      [this](QListWidgetItem* item) { OpenItem(List()->row(item)); });
  Hook(list, [this](QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    OpenItem(ItemIndex());
    // Enter is eaten even when no row is current, so it goes no further than this list.
    return true;
  });
  // The first fill is made directly, without raising OnChange.
  RebuildItems();
}

void TDirectoryListBox::RebuildItems() {
  QListWidget* list = List();
  list->clear();
  for (const FolderListModel::Entry& entry : model_.Entries()) {
    auto* item = new QListWidgetItem(ToQt(entry.label), list);
    item->setData(kLevelRole, entry.level);
    item->setData(kOpenRole, entry.open);
  }
  list->setCurrentRow(model_.CurrentIndex());
}

int TDirectoryListBox::ItemIndex() const { return List()->currentRow(); }

// Moves only the current row; the model stays in its folder until OpenItem runs.
void TDirectoryListBox::SetItemIndex(int index) {
  List()->setCurrentRow(index);
}

void TDirectoryListBox::OpenItem(int index) {
  const auto& entries = model_.Entries();
  // With no current row the index is -1, and nothing opens.
  if (index < 0 || index >= static_cast<int>(entries.size())) return;
  // A copy, since a move that replaces the entries would leave a reference into them dangling.
  const std::string folder = entries[index].folder;
  // Guard sends an exception from the move, or from an OnChange handler it sets off, to the error
  // box instead of letting it unwind through Qt's event delivery.
  Application->Guard([&] { model_.MoveTo(folder); });
}

}  // namespace dupereap::vcl
