/*
 * Shows the entries of a folder model as owner-drawn lines and turns clicks and keys into moves of
 * that model. The list box holds one line per entry in the same order, so a line's index is also
 * the index into the model's entries. A double-click and the Enter key both reach OpenItem, which
 * asks the model to move; the model's change callback then refills the lines and runs OnChange.
 * Drive changes reported by the model are passed on to the linked drive box, if any.
 */
#include "ui/vcl/directory_list_box.h"

#include <windows.h>
#undef Yield

#include "ui/vcl/application.h"
#include "ui/vcl/drive_combo_box.h"
#include "ui/vcl/win32_text.h"

namespace dupereap::vcl {

namespace {

constexpr int kIndentPerLevel = 8;
constexpr int kPictureWidth = 16;

// A folder picture, 14 x 11: a tab and a body, the open one with its front
// flap tilted.
void DrawFolder(HDC dc, int x, int y, bool open) {
  HBRUSH body = CreateSolidBrush(RGB(0xC0, 0xC0, 0x00));
  HBRUSH front = CreateSolidBrush(RGB(0xFF, 0xFF, 0x80));
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ old_brush = SelectObject(dc, body);
  Rectangle(dc, x, y + 1, x + 6, y + 4);    // tab
  Rectangle(dc, x, y + 2, x + 13, y + 11);  // back
  if (open) {
    SelectObject(dc, front);
    const POINT flap[] = {{x + 2, y + 5}, {x + 14, y + 5}, {x + 12, y + 10},
                          {x, y + 10}};
    Polygon(dc, flap, 4);
  }
  // GDI does not delete a brush that is still selected into a device context, so the old objects
  // go back before the two brushes are deleted.
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(front);
  DeleteObject(body);
}

}  // namespace

TDirectoryListBox::TDirectoryListBox(TWinControl* parent, FileServices& files)
    : TWinControl(parent, L"LISTBOX",
                  LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                      LBS_NOINTEGRALHEIGHT | WS_VSCROLL,
                  WS_EX_CLIENTEDGE),
      model_(files) {
  SetTabStop(true);
  // With LBS_OWNERDRAWFIXED one height holds for the whole list, and the item index is 0.
  SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, kItemHeight);
  model_.SetOnChange([this] {
    RebuildItems();
    OnChange(this);
  });
  model_.SetOnDriveChange([this](char drive) {
    if (drive_box_ != nullptr) drive_box_->ShowDrive(drive);
  });
  // The first fill is made directly, not through the change callback, so OnChange does not run for
  // it.
  RebuildItems();
}

void TDirectoryListBox::RebuildItems() {
  // Redrawing is off while the lines are replaced, which avoids flicker. Turning it on again does
  // not repaint by itself, hence the InvalidateRect at the end.
  SendMessageW(Handle(), WM_SETREDRAW, FALSE, 0);
  SendMessageW(Handle(), LB_RESETCONTENT, 0, 0);
  for (const FolderListModel::Entry& entry : model_.Entries()) {
    const std::wstring label = WideOfSjis(entry.label);
    SendMessageW(Handle(), LB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(label.c_str()));
  }
  SendMessageW(Handle(), LB_SETCURSEL, model_.CurrentIndex(), 0);
  SendMessageW(Handle(), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(Handle(), nullptr, TRUE);
}

int TDirectoryListBox::ItemIndex() const {
  return static_cast<int>(SendMessageW(Handle(), LB_GETCURSEL, 0, 0));
}

void TDirectoryListBox::SetItemIndex(int index) {
  SendMessageW(Handle(), LB_SETCURSEL, index, 0);
}

int TDirectoryListBox::ItemCount() const {
  return static_cast<int>(SendMessageW(Handle(), LB_GETCOUNT, 0, 0));
}

void TDirectoryListBox::OpenItem(int index) {
  const auto& entries = model_.Entries();
  // ItemIndex gives LB_ERR, which is -1, when no line is selected; that case stops here.
  if (index < 0 || index >= static_cast<int>(entries.size())) return;
  // A copy, so that the name stays valid even if the move replaces the entries it came from.
  const std::string folder = entries[static_cast<size_t>(index)].folder;
  Application->Guard([&] { model_.MoveTo(folder); });
}

void TDirectoryListBox::Notified(unsigned code) {
  if (code == LBN_DBLCLK) OpenItem(ItemIndex());
}

bool TDirectoryListBox::WndProc(TMessage& message) {
  if (message.msg == WM_KEYDOWN && message.wparam == VK_RETURN) {
    OpenItem(ItemIndex());
    message.result = 0;
    return true;
  }
  return false;
}

void TDirectoryListBox::DrawItem(const void* item) {
  const auto& draw = *static_cast<const DRAWITEMSTRUCT*>(item);
  HDC dc = draw.hDC;
  const RECT line = draw.rcItem;
  const bool selected = (draw.itemState & ODS_SELECTED) != 0;
  FillRect(dc, &line,
           GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const auto& entries = model_.Entries();
  // For an empty list the system passes an itemID of -1, which as an unsigned number fails this
  // test; the focus frame below is still drawn.
  if (draw.itemID < entries.size()) {
    const FolderListModel::Entry& entry = entries[draw.itemID];
    // A level 2 entry has its picture 2 + 2 * 8 = 18 pixels from the left edge and its text at 18
    // + 16 + 2 = 36.
    const int x = line.left + 2 + entry.level * kIndentPerLevel;
    DrawFolder(dc, x, line.top + 2, entry.open);
    const std::wstring label = WideOfSjis(entry.label);
    RECT text_area{x + kPictureWidth + 2, line.top, line.right, line.bottom};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &text_area,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  // DrawFocusRect inverts pixels by XOR, so it must come after the background and the text.
  if ((draw.itemState & ODS_FOCUS) != 0) DrawFocusRect(dc, &line);
}

}  // namespace dupereap::vcl
