// The window over Win32's own controls as its user meets it: a real Form1
// in this process, over temporary drives, on the display Wine (or Windows)
// gives it, driven by the keyboard through the system's input queue
// (SendInput), then checked on the disk, in the log and in the system's own
// windows.
#include <windows.h>
#undef Yield

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/window/form1.h"
#include "app/window/window_arguments.h"
#include "app/window/window_session.h"
#include "dos/testing/temp_drives.h"
#include "dos/win32/win32_file_services.h"
#include "text/cp932.h"
#include "text/message_language.h"
#include "text/translated_text.h"
#include "ui/vcl/application.h"
#include "ui/vcl/form.h"
#include "ui/vcl/win32_text.h"

namespace dupereap::testing {
namespace {

namespace fs = std::filesystem;

vcl::TApplication& TheApplication() {
  static int argc = 1;
  static char name[] = "win32_window_tests.exe";
  static char* argv[] = {name, nullptr};
  static vcl::TApplication application(argc, argv);
  return application;
}

// Whether the system can make windows here (Wine without a display
// cannot).
bool WindowsCanBeMade() {
  HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1,
                               nullptr, nullptr, GetModuleHandleW(nullptr),
                               nullptr);
  if (probe == nullptr) return false;
  DestroyWindow(probe);
  return true;
}

std::wstring WideOfUtf8(const std::string& utf8) {
  const int size = static_cast<int>(utf8.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
  return wide;
}

std::wstring WindowText(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// A control's window rectangle within its parent's client area, as the
// system has it.
RECT PlacedRect(const vcl::TControl& control) {
  RECT r{};
  GetWindowRect(control.Handle(), &r);
  MapWindowPoints(nullptr, GetParent(control.Handle()),
                  reinterpret_cast<POINT*>(&r), 2);
  return r;
}

struct ErrorBox {
  std::string title;
  std::string text;
};

class Win32Form1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!WindowsCanBeMade()) {
      GTEST_SKIP() << "no display: the system makes no window here (under "
                      "Wine, give it one: scripts/wine-window-tests.sh)";
    }
    TheApplication();
    SetMessageLanguage(MessageLanguage::kJapanese);
  }
  void TearDown() override {
    if (vcl::Application == nullptr) return;
    vcl::Application->SetErrorBoxHook(nullptr);
    vcl::Application->SetMessageHook(nullptr);
    form.reset();
    session.reset();
    SetMessageLanguage(MessageLanguage::kJapanese);
  }

  // Creates the window over the temporary drives as the program does, with
  // `arguments` on its command line, the current directory c:\ .
  void Start(std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), "dupereap.exe");
    std::string error;
    const auto args = ParseWindowArguments(arguments, error);
    ASSERT_TRUE(args.has_value()) << error;
    auto disk = drives.MakeServices();
    disk->ChDir("c:\\");
    session = std::make_unique<WindowSession>(std::move(disk), drives.Table(),
                                              *args);
    vcl::Application->SetErrorBoxHook(
        [this](const std::string& title, const std::string& text) {
          boxes.push_back({title, text});
        });
    form = vcl::CreateForm<TForm1>(session->Files());
    session->Apply(*form);
  }

  // Shows the window and lets it take the keyboard.
  void Show() {
    form->Show();
    for (int i = 0; i < 200 && GetForegroundWindow() != form->Handle(); ++i) {
      Settle();
      Sleep(10);
    }
    Settle();
    ASSERT_EQ(GetForegroundWindow(), form->Handle());
  }

  // Handles every message waiting.
  void Settle() {
    for (int i = 0; i < 3; ++i) vcl::Application->ProcessMessages();
  }

  static void SendKey(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
  }
  // Presses and lets go `key` (with Shift held), as the user does; the
  // window then handles what it got.
  void Press(WORD key, bool shift = false) {
    if (shift) SendKey(VK_SHIFT, false);
    SendKey(key, false);
    SendKey(key, true);
    if (shift) SendKey(VK_SHIFT, true);
    Settle();
  }
  void Tab(int times = 1) {
    for (int i = 0; i < times; ++i) Press(VK_TAB);
  }
  // Types `text` as characters (UTF-8), one key each.
  void Type(const std::string& utf8) {
    for (wchar_t c : WideOfUtf8(utf8)) {
      INPUT input[2] = {};
      for (INPUT& i : input) {
        i.type = INPUT_KEYBOARD;
        i.ki.wScan = c;
        i.ki.dwFlags = KEYEVENTF_UNICODE;
      }
      input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
      SendInput(2, input, sizeof input[0]);
      Settle();
    }
  }

  HWND Focus() const { return GetFocus(); }

  // Runs `action` once at the yields of a run, when `when` holds (not at
  // the test's own passes over the messages before the run).
  void AtYield(std::function<bool()> when, std::function<void()> action) {
    vcl::Application->SetMessageHook([this, when, action, done = false]() mutable {
      if (!done && form->RunInProgress() && when()) {
        done = true;
        action();
      }
    });
  }

  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    for (int64_t i = 0; i < form->Memo1.LineCount(); ++i) {
      lines.push_back(form->Memo1.Line(i));
    }
    return lines;
  }
  std::string LastLine() const {
    const auto lines = LogLines();
    return lines.empty() ? std::string() : lines.back();
  }
  bool LogHas(const std::string& line) const {
    const auto lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  bool Exists(const char* relative) const {
    return fs::exists(drives.FsPath('c', relative));
  }

  // The keyboard-only run: from 開始, Tab to each path box, type the
  // folder, Tab on to 開始 and press Space.
  void RunByKeyboard(const std::string& reference, const std::string& sweep) {
    ASSERT_EQ(Focus(), form->Button1.Handle());
    Tab(4);  // cbForce, DriveComboBox1, DirectoryListBox1, Edit1
    ASSERT_EQ(Focus(), form->Edit1.Handle());
    Type(reference);
    Tab(4);  // CheckBox2, DriveComboBox2, DirectoryListBox2, Edit2
    ASSERT_EQ(Focus(), form->Edit2.Handle());
    Type(sweep);
    Tab(4);  // CheckBox3, Memo1, cbRmDir, Button1
    ASSERT_EQ(Focus(), form->Button1.Handle());
    Press(VK_SPACE);
  }

  TempDrives drives;
  std::unique_ptr<WindowSession> session;
  std::unique_ptr<TForm1> form;
  std::vector<ErrorBox> boxes;

  const std::string kStarts = Sjis("処理を開始します");
  const std::string kEnds = Sjis("終了しました");
  const std::string kStopping = Sjis("処理を中止します");
};

TEST_F(Win32Form1Test, CaptionClientAreaAndFocusAtStart) {
  Start();
  Show();
  EXPECT_EQ(WindowText(form->Handle()), L"DUPEREAP");
  EXPECT_EQ(form->Width(), 386);
  EXPECT_EQ(form->Height(), 448);
  const vcl::TFrame frame = form->Frame();
  EXPECT_EQ(form->ClientWidth(), 386 - frame.Horizontal());
  EXPECT_EQ(form->ClientHeight(), 448 - frame.Vertical());
  // The test prefix has the design's frame (scripts/wine-run.sh): 4 pixels
  // a side, 20 at the top with the caption.
  EXPECT_EQ(frame.left, 4);
  EXPECT_EQ(frame.top, 20);
  EXPECT_EQ(form->ClientWidth(), 378);
  EXPECT_EQ(form->ClientHeight(), 424);
  // Centred on the screen at its first showing.
  EXPECT_EQ(form->Left(), std::max(0, (GetSystemMetrics(SM_CXSCREEN) - 386) / 2));
  EXPECT_EQ(form->Top(), std::max(0, (GetSystemMetrics(SM_CYSCREEN) - 448) / 2));
  EXPECT_EQ(Focus(), form->Button1.Handle());
  const LONG_PTR style = GetWindowLongPtrW(form->Handle(), GWL_STYLE);
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
}

struct RunCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> files;  // path, bytes
  std::vector<const char*> log;                             // UTF-8
  std::vector<const char*> erased, kept;
};

class Win32RunTest : public Win32Form1Test,
                     public ::testing::WithParamInterface<RunCase> {};

// The log's lines are those the window on Linux writes over the same tree
// (the first case is the tree of its run tests, app/window/form1_run_test.cpp).
TEST_P(Win32RunTest, KeyboardRunErasesTheSweepCopiesAndKeepsTheRest) {
  const RunCase& c = GetParam();
  for (const auto& [path, bytes] : c.files) drives.WriteFile('c', path, bytes);
  Start();
  Show();
  RunByKeyboard("c:\\REF", "c:\\SWEEP");
  EXPECT_EQ(form->DirectoryListBox1.CurrentFolder(), "c:\\ref");
  EXPECT_EQ(form->DirectoryListBox2.CurrentFolder(), "c:\\sweep");
  std::vector<std::string> expected;
  for (const char* line : c.log) expected.push_back(Sjis(line));
  EXPECT_EQ(LogLines(), expected);
  for (const char* path : c.erased) EXPECT_FALSE(Exists(path)) << path;
  for (const char* path : c.kept) EXPECT_TRUE(Exists(path)) << path;
  EXPECT_EQ(form->Gauge1.PercentText(), "100%");
  EXPECT_EQ(WindowText(form->Button1.Handle()), L"開始");
  EXPECT_TRUE(boxes.empty());
  // The edit control shows the lines, through CP932 into UTF-16.
  EXPECT_NE(form->Memo1.ShownText().find(L"c:\\sweep\\B.TXTを削除しました"),
            std::wstring::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, Win32RunTest,
    ::testing::Values(
        RunCase{"OneDuplicate",
                {{"REF/A.TXT", "same bytes"}, {"SWEEP/B.TXT", "same bytes"}},
                {"処理を開始します", "比較元ファイル検索中", "比較元1件検索しました",
                 "削除対象ファイル検索中", "削除対象1件検索しました",
                 "c:\\ref\\A.TXTとc:\\sweep\\B.TXTは同じファイルです",
                 "c:\\sweep\\B.TXTを削除しました", "終了しました"},
                {"SWEEP/B.TXT"},
                {"REF/A.TXT"}},
        RunCase{"CopiesAndOthers",
                {{"REF/A.TXT", "same bytes"},
                 {"REF/SUB/C.TXT", "other same"},
                 {"SWEEP/B.TXT", "same bytes"},
                 {"SWEEP/KEEP.TXT", "other bytes"},
                 {"SWEEP/DEEP/E.TXT", "other same"}},
                {"処理を開始します", "比較元ファイル検索中", "比較元2件検索しました",
                 "削除対象ファイル検索中", "削除対象3件検索しました",
                 "c:\\ref\\A.TXTとc:\\sweep\\B.TXTは同じファイルです",
                 "c:\\sweep\\B.TXTを削除しました",
                 "c:\\ref\\SUB\\C.TXTとc:\\sweep\\DEEP\\E.TXTは同じファイルです",
                 "c:\\sweep\\DEEP\\E.TXTを削除しました", "終了しました"},
                {"SWEEP/B.TXT", "SWEEP/DEEP/E.TXT"},
                {"SWEEP/KEEP.TXT", "SWEEP/DEEP", "REF/A.TXT", "REF/SUB/C.TXT"}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// A run of many lines: every line reaches the edit control, in order, once
// (they go in by batches, at the passes over the messages).
TEST_F(Win32Form1Test, EveryLineOfALongRunReachesTheEditControl) {
  constexpr int kFiles = 100;
  for (int i = 0; i < kFiles; ++i) {
    const std::string bytes = "bytes of file " + std::to_string(i);
    drives.WriteFile('c', "REF/R" + std::to_string(i) + ".TXT", bytes);
    drives.WriteFile('c', "SWEEP/S" + std::to_string(i) + ".TXT", bytes);
  }
  Start();
  Show();
  RunByKeyboard("c:\\REF", "c:\\SWEEP");
  ASSERT_EQ(LastLine(), kEnds);
  const int64_t lines = form->Memo1.LineCount();
  EXPECT_EQ(lines, 6 + 2 * kFiles);
  EXPECT_EQ(SendMessageW(form->Memo1.Handle(), EM_GETLINECOUNT, 0, 0), lines);
  std::wstring expected;
  for (int64_t i = 0; i < lines; ++i) {
    if (i > 0) expected += L"\r\n";
    expected += vcl::WideOfSjis(form->Memo1.Line(i));
  }
  EXPECT_TRUE(form->Memo1.ShownText() == expected);
  EXPECT_TRUE(form->Memo1.VerticalScrollBarShown());
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_FALSE(Exists(("SWEEP/S" + std::to_string(i) + ".TXT").c_str()));
  }
}

// The log's capacity counts Shift-JIS bytes with CR LF: the plain append
// past it raises, the guarded one empties the pane, the edit control too.
TEST_F(Win32Form1Test, LogCapacityInTheEditControl) {
  Start();
  const std::string line = Sjis("比較元1件検索しました");
  form->Memo1.SetCapacity(2 * (line.size() + 2));
  form->Memo1.PlainAppend(line);
  form->Memo1.PlainAppend(line);
  EXPECT_EQ(form->Memo1.TextBytes(), 2 * (line.size() + 2));
  EXPECT_THROW(form->Memo1.PlainAppend("x"), Error);
  EXPECT_EQ(form->Memo1.ShownText(), L"比較元1件検索しました\r\n比較元1件検索しました");
  form->Memo1.GuardedAppend("x");
  EXPECT_EQ(form->Memo1.LineCount(), 0);
  EXPECT_EQ(form->Memo1.ShownText(), L"");
  form->Memo1.GuardedAppend(line);
  EXPECT_EQ(form->Memo1.ShownText(), L"比較元1件検索しました");
}

// Space on 中止 stops the run; Space on 開始 again starts a new one.
TEST_F(Win32Form1Test, StopWithTheKeyboardAndRestart) {
  drives.WriteFile('c', "REF/A.TXT", "same bytes");
  drives.WriteFile('c', "SWEEP/B.TXT", "same bytes");
  Start();
  Show();
  EXPECT_FALSE(form->Memo1.VerticalScrollBarShown());
  std::wstring caption_during_run;
  AtYield([] { return true; }, [&] {
    caption_during_run = WindowText(form->Button1.Handle());
    Press(VK_SPACE);
  });
  RunByKeyboard("c:\\REF", "c:\\SWEEP");
  vcl::Application->SetMessageHook(nullptr);
  EXPECT_EQ(caption_during_run, L"中止");
  EXPECT_TRUE(LogHas(kStopping));
  EXPECT_EQ(LastLine(), kEnds);
  EXPECT_TRUE(Exists("SWEEP/B.TXT"));
  EXPECT_EQ(WindowText(form->Button1.Handle()), L"開始");

  ASSERT_EQ(Focus(), form->Button1.Handle());
  Press(VK_SPACE);
  EXPECT_FALSE(Exists("SWEEP/B.TXT"));
  EXPECT_EQ(LastLine(), kEnds);
  // Two runs' lines fill more than the pane: the rule shows the bar.
  EXPECT_TRUE(form->Memo1.VerticalScrollBarShown());
}

TEST_F(Win32Form1Test, TabWalksTheDesignedOrderBothWays) {
  Start();
  Show();
  const std::vector<vcl::TWinControl*> order = {
      &form->cbForce,    &form->DriveComboBox1, &form->DirectoryListBox1,
      &form->Edit1,      &form->CheckBox2,      &form->DriveComboBox2,
      &form->DirectoryListBox2, &form->Edit2,   &form->CheckBox3,
      &form->Memo1,      &form->cbRmDir,        &form->Button1};
  ASSERT_EQ(Focus(), form->Button1.Handle());
  for (size_t i = 0; i < order.size(); ++i) {
    Press(VK_TAB);
    EXPECT_EQ(Focus(), order[i]->Handle()) << "Tab number " << i + 1;
  }
  for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
    Press(VK_TAB, /*shift=*/true);
    EXPECT_EQ(Focus(), (*it)->Handle());
  }
}

// What the window shows of `control` now, pixel by pixel.
std::vector<uint32_t> Look(const vcl::TControl& control) {
  RECT r{};
  GetWindowRect(control.Handle(), &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(dc, bitmap);
  PrintWindow(control.Handle(), dc, 0);
  SelectObject(dc, old);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  GetDIBits(dc, bitmap, 0, h, pixels.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// The focused button and check box wear a focus mark from the start, as a
// keyboard user expects.
TEST_F(Win32Form1Test, FocusedButtonAndCheckBoxShowAFocusMark) {
  Start();
  Show();
  for (vcl::TWinControl* control :
       std::vector<vcl::TWinControl*>{&form->Button1, &form->cbForce}) {
    control->SetFocus();
    Settle();
    const auto focused = Look(*control);
    form->Edit1.SetFocus();
    Settle();
    const auto unfocused = Look(*control);
    EXPECT_NE(focused, unfocused);
  }
}

struct LayoutCase {
  int width, height;  // outer
  int button_left, panel_height, box_width, box2_left, side_width;
};

class Win32LayoutTest : public Win32Form1Test,
                        public ::testing::WithParamInterface<LayoutCase> {};

// The system's windows where the layout rules put them, at the designed
// size, the minimum and a larger one.
TEST_P(Win32LayoutTest, WindowsSitWhereTheRulesPutThem) {
  const LayoutCase& c = GetParam();
  Start();
  Show();
  form->SetBounds(form->Left(), form->Top(), c.width, c.height);
  Settle();
  ASSERT_EQ(form->Width(), c.width);
  ASSERT_EQ(form->Height(), c.height);
  const int client_height = form->ClientHeight();
  auto expect_at = [](const vcl::TControl& control, int left, int top, int width,
                      int height) {
    const RECT r = PlacedRect(control);
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.right - r.left, width);
    if (height >= 0) {
      EXPECT_EQ(r.bottom - r.top, height);
    }
  };
  expect_at(form->Button1, c.button_left, 200, 89, 33);
  expect_at(form->Panel1, 0, client_height - c.panel_height, form->ClientWidth(),
            c.panel_height);
  expect_at(form->Gauge1, 1, c.panel_height - 1 - 25, form->ClientWidth() - 2, 25);
  expect_at(form->Memo1, 1, 1, form->ClientWidth() - 2, c.panel_height - 2 - 25);
  expect_at(form->GroupBox1, 8, 0, c.box_width, 193);
  expect_at(form->GroupBox2, c.box2_left, 0, c.box_width, 193);
  for (const vcl::TControl* side :
       {static_cast<const vcl::TControl*>(&form->DirectoryListBox1),
        static_cast<const vcl::TControl*>(&form->Edit2)}) {
    EXPECT_EQ(PlacedRect(*side).right - PlacedRect(*side).left, c.side_width);
  }
  expect_at(form->DriveComboBox2, 8, 16, c.side_width, -1);
  expect_at(form->cbForce, 8, 200, 201, 17);
  expect_at(form->cbRmDir, 8, 216, 209, 17);
  EXPECT_FALSE(IsWindowVisible(form->StringGrid1.Handle()));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Win32LayoutTest,
    ::testing::Values(LayoutCase{386, 448, 281, 184, 178, 194, 162},
                      LayoutCase{360, 320, 255, 56, 165, 181, 149},
                      LayoutCase{601, 500, 496, 236, 285, 301, 269}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
      return std::to_string(info.param.width) + "x" +
             std::to_string(info.param.height);
    });

// The window-size query is answered with the minimum tracking size.
TEST_F(Win32Form1Test, MinimumTrackingSizeIsAnsweredToTheSystem) {
  Start();
  MINMAXINFO info{};
  info.ptMaxTrackSize = {2000, 1500};
  info.ptMinTrackSize = {10, 10};
  SendMessageW(form->Handle(), WM_GETMINMAXINFO, 0,
               reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 360);
  EXPECT_EQ(info.ptMinTrackSize.y, 320);
  EXPECT_EQ(info.ptMaxTrackSize.x, 2000);  // left as the system filled it
}

// A typed drive root or existing folder moves the list; anything else
// leaves it.
TEST_F(Win32Form1Test, TypedPathMovesTheFolderList) {
  drives.MakeFolder('c', "REF/SUB");
  Start();
  Show();
  Tab(4);
  ASSERT_EQ(Focus(), form->Edit1.Handle());
  Type("c:\\REF\\SUB");
  EXPECT_EQ(form->DirectoryListBox1.CurrentFolder(), "c:\\ref\\sub");
  // Its own change does not write over what is typed.
  EXPECT_EQ(form->Edit1.Text(), "c:\\REF\\SUB");
  Type("X");  // c:\REF\SUBX does not exist
  EXPECT_EQ(form->DirectoryListBox1.CurrentFolder(), "c:\\ref\\sub");
  // Leaving the box, the list writes its folder into it again.
  Tab();
  form->DirectoryListBox1.MoveTo("c:\\REF");
  EXPECT_EQ(form->Edit1.Text(), "c:\\ref");
  // The list's lines are the model's, in the system's list box.
  EXPECT_EQ(form->DirectoryListBox1.ItemCount(),
            static_cast<int>(form->DirectoryListBox1.Model().Entries().size()));
}

// The drive box over the system's own services lists its drive letters.
TEST_F(Win32Form1Test, DriveBoxListsTheSystemsDrives) {
  auto system = MakeWin32FileServices(SystemDriveTable());
  auto own = vcl::CreateForm<TForm1>(*system);
  std::wstring shown;
  const int n = static_cast<int>(
      SendMessageW(own->DriveComboBox1.Handle(), CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    wchar_t item[8] = {};
    SendMessageW(own->DriveComboBox1.Handle(), CB_GETLBTEXT, i,
                 reinterpret_cast<LPARAM>(item));
    shown += item;
  }
  std::wstring expected;
  const DWORD letters = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (letters & (1u << i)) expected += {static_cast<wchar_t>(L'a' + i), L':'};
  }
  EXPECT_EQ(shown, expected);
}

// A drive chosen in the box by the keyboard moves the list, which writes
// its folder into the path box.
TEST_F(Win32Form1Test, DriveChosenByTheKeyboardMovesTheList) {
  Start();
  Show();
  Tab(2);
  ASSERT_EQ(Focus(), form->DriveComboBox1.Handle());
  Press(VK_DOWN);
  EXPECT_EQ(form->DriveComboBox1.Drive(), 'd');
  EXPECT_EQ(form->DirectoryListBox1.CurrentFolder(), "d:\\");
  EXPECT_EQ(form->Edit1.Text(), "d:\\");
  EXPECT_EQ(form->DirectoryListBox2.CurrentFolder(), "c:\\");
}

struct ModeCase {
  std::vector<std::string> arguments;
  const char* caption;  // UTF-8
  bool erases;
};

class Win32ModesTest : public Win32Form1Test,
                       public ::testing::WithParamInterface<ModeCase> {};

TEST_P(Win32ModesTest, CaptionAndKeyboardRun) {
  const ModeCase& c = GetParam();
  drives.WriteFile('c', "REF/A.TXT", "same bytes");
  drives.WriteFile('c', "SWEEP/B.TXT", "same bytes");
  Start(c.arguments);
  Show();
  EXPECT_EQ(form->Caption(), Sjis(c.caption));
  EXPECT_EQ(WindowText(form->Handle()), WideOfUtf8(c.caption));
  RunByKeyboard("c:\\REF", "c:\\SWEEP");
  EXPECT_TRUE(LogHas(Sjis("c:\\ref\\A.TXTとc:\\sweep\\B.TXTは同じファイルです")));
  EXPECT_EQ(LastLine(), kEnds);
  EXPECT_EQ(Exists("SWEEP/B.TXT"), !c.erases);
  EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Win32ModesTest,
    ::testing::Values(ModeCase{{}, "DUPEREAP", true},
                      ModeCase{{"--dry-run"}, "DUPEREAP（プレビュー）", false},
                      ModeCase{{"-n", "--jobs", "3"}, "DUPEREAP（プレビュー）", false},
                      ModeCase{{"--jobs", "4"}, "DUPEREAP", true}),
    [](const ::testing::TestParamInfo<ModeCase>& info) {
      std::string name;
      for (const std::string& argument : info.param.arguments) {
        for (char c : argument) {
          if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        }
      }
      return name.empty() ? std::string("erase") : name;
    });

// The captions in the language of the program's start, through CP932 into
// the system's windows.
TEST_F(Win32Form1Test, CaptionsInEnglishAndJapanese) {
  struct Case {
    MessageLanguage language;
    const wchar_t* button;
    const wchar_t* reference;
    const wchar_t* force;
  };
  for (const Case& c :
       {Case{MessageLanguage::kJapanese, L"開始", L"比較元",
             L"書き込み禁止属性でも強制削除"},
        Case{MessageLanguage::kEnglish, L"Start", L"Reference", nullptr}}) {
    SetMessageLanguage(c.language);
    Start();
    EXPECT_EQ(WindowText(form->Button1.Handle()), c.button);
    EXPECT_EQ(WindowText(form->GroupBox1.Handle()), c.reference);
    if (c.force != nullptr) {
      EXPECT_EQ(WindowText(form->cbForce.Handle()), c.force);
    }
    form.reset();
    session.reset();
  }
}

// Closing during a run waits for its end; the window then goes.
TEST_F(Win32Form1Test, CloseDuringARunWaitsForItsEnd) {
  drives.WriteFile('c', "REF/A.TXT", "same bytes");
  drives.WriteFile('c', "SWEEP/B.TXT", "same bytes");
  Start();
  Show();
  bool visible_after_close = false;
  AtYield([] { return true; }, [&] {
    PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
    vcl::Application->ProcessMessages();
    visible_after_close = IsWindowVisible(form->Handle()) != FALSE;
  });
  RunByKeyboard("c:\\REF", "c:\\SWEEP");
  EXPECT_TRUE(visible_after_close);
  EXPECT_EQ(LastLine(), kEnds);
  EXPECT_FALSE(Exists("SWEEP/B.TXT"));
  Settle();
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
}

// An exception escaping a handler goes to the error box; the program goes
// on.
TEST_F(Win32Form1Test, VanishedReferenceBreaksTheRunOffInTheErrorBox) {
  drives.WriteFile('c', "REF/A.TXT", "same bytes");
  drives.WriteFile('c', "SWEEP/B.TXT", "same bytes");
  Start({"--jobs", "1"});
  Show();
  AtYield([&] { return LogHas(Sjis("削除対象1件検索しました")); },
          [&] { fs::remove(drives.FsPath('c', "REF/A.TXT")); });
  RunByKeyboard("c:\\REF", "c:\\SWEEP");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "win32_window_tests");
  EXPECT_EQ(boxes[0].text, Sjis("ファイルが見つかりません。"));
  EXPECT_TRUE(Exists("SWEEP/B.TXT"));
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
}

}  // namespace
}  // namespace dupereap::testing
