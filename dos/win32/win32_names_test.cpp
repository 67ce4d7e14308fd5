// What only the Win32 services have to do with names: UTF-16 host names
// and their DOS forms, names equal ignoring case, reparse points, paths
// beyond MAX_PATH, and host paths as the tool is given them.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dos/win32/win32_test_folder_fixture.h"
#include "text/cp932.h"

namespace dupereap::win32::testing {
namespace {

using NamesTest = Win32ServicesTest;

constexpr int kAllButLabel = faHidden | faSysFile | faDirectory;

std::map<std::string, LeftOutCause> LeftOutOf(FileServices& files,
                                              const std::string& pattern) {
  std::map<std::string, LeftOutCause> told;
  files.SetLeftOutObserver([&](const LeftOutEntry& e) {
    told[e.host_path.substr(e.host_path.rfind('\\') + 1)] = e.cause;
  });
  Names(files, pattern, kAllButLabel);
  files.SetLeftOutObserver({});
  return told;
}

TEST_F(NamesTest, HostNamesTakeTheirShiftJisFormOrAreLeftOut) {
  struct Case {
    const char* host;      // UTF-8
    const char* dos;       // UTF-8 of the DOS name, null: left out
  };
  const Case cases[] = {
      {"日本語.txt", "日本語.txt"},
      {"ｶﾅ.txt", "ｶﾅ.txt"},
      {"a〜.txt", "a～.txt"},  // WAVE DASH takes its Windows twin's bytes
      {"한글.txt", nullptr},
      {"\xF0\x9F\x98\x80.txt", nullptr},  // an emoji
      {"café.txt", nullptr},
  };
  for (const Case& c : cases) Write(W(c.host), "x");
  auto files = Services();
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    if (c.dos != nullptr) expected.push_back(Sjis(c.dos));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(*files, "c:\\*.*", kAllButLabel), expected);
  const auto told = LeftOutOf(*files, "c:\\*.*");
  for (const Case& c : cases) {
    if (c.dos == nullptr) {
      ASSERT_EQ(told.count(c.host), 1u) << c.host;
      EXPECT_EQ(told.at(c.host), LeftOutCause::kNoShiftJisForm) << c.host;
    } else {
      EXPECT_EQ(told.count(c.host), 0u) << c.host;
      EXPECT_TRUE(files->FileExists("c:\\" + Sjis(c.dos))) << c.host;
    }
  }
  // Every lookup ignores letter case, in DOS's way.
  EXPECT_TRUE(files->FileExists("C:\\" + Sjis("日本語.TXT")));
}

TEST_F(NamesTest, UnpairedSurrogateIsLeftOut) {
  const std::wstring name = std::wstring(L"x") + wchar_t(0xD800) + L".txt";
  HANDLE h = CreateFileW(Host(name).c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_NEW, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    GTEST_SKIP() << "the file system refuses a name with an unpaired "
                    "surrogate";
  }
  CloseHandle(h);
  Write(L"y.txt", "y");
  auto files = Services();
  EXPECT_EQ(Names(*files, "c:\\*.*", kAllButLabel),
            std::vector<std::string>{"y.txt"});
  const auto told = LeftOutOf(*files, "c:\\*.*");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told.begin()->second, LeftOutCause::kNoShiftJisForm);
}

// Possible on a folder with case sensitivity on, and under Wine on a Linux
// folder (which Wine's own calls never make: they find the other name).
TEST_F(NamesTest, NamesEqualIgnoringCaseAreBothLeftOut) {
  Write(L"A.TXT", "upper");
  HANDLE h = CreateFileW(Host(L"a.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_NEW, FILE_FLAG_POSIX_SEMANTICS, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
  } else if (!RunOnLinuxSide("echo lower > a.txt")) {
    GTEST_SKIP() << "this folder holds no two names equal ignoring case";
  }
  Write(L"b.txt", "b");
  auto files = Services();
  EXPECT_EQ(Names(*files, "c:\\*.*", kAllButLabel),
            std::vector<std::string>{"b.txt"});
  EXPECT_FALSE(files->FileExists("c:\\a.txt"));
  EXPECT_EQ(CodeOf([&] { files->OpenRead("c:\\A.TXT"); }), 2);
  const auto told = LeftOutOf(*files, "c:\\*.*");
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told.at("A.TXT"), LeftOutCause::kCaseCollision);
  EXPECT_EQ(told.at("a.txt"), LeftOutCause::kCaseCollision);
}

// A symbolic link to a folder (and on Windows to a file too). Wine shows a
// Linux link to a file as the file itself, no reparse point: there only
// the folder's link is made.
TEST_F(NamesTest, ReparsePointsAreLeftOutAndNeverFollowed) {
  Write(L"target\\inner.txt", "inner");
  Write(L"file.txt", "file");
  const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  auto is_link = [&](const wchar_t* name) {
    const DWORD a = GetFileAttributesW(Host(name).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
  };
  bool file_link = false;
  if (!UnderWine()) {
    CreateSymbolicLinkW(Host(L"file-link.txt").c_str(),
                        Host(L"file.txt").c_str(), flags);
    file_link = is_link(L"file-link.txt");
    CreateSymbolicLinkW(Host(L"folder-link").c_str(), Host(L"target").c_str(),
                        flags | SYMBOLIC_LINK_FLAG_DIRECTORY);
  } else {
    RunOnLinuxSide("ln -s target folder-link");
  }
  const bool folder_link = is_link(L"folder-link");
  if (!file_link && !folder_link) {
    GTEST_SKIP() << "no symbolic link can be made here";
  }
  auto files = Services();
  EXPECT_EQ(Names(*files, "c:\\*.*", kAllButLabel),
            (std::vector<std::string>{"file.txt", "target"}));
  const auto told = LeftOutOf(*files, "c:\\*.*");
  if (file_link) {
    EXPECT_EQ(told.at("file-link.txt"), LeftOutCause::kNotFileOrFolder);
    EXPECT_FALSE(files->FileExists("c:\\file-link.txt"));
    EXPECT_EQ(CodeOf([&] { files->OpenRead("c:\\file-link.txt"); }), 2);
    EXPECT_FALSE(files->Identify("c:\\file-link.txt"));
    EXPECT_EQ(CodeOf([&] { files->Erase("c:\\file-link.txt"); }), 2);
  }
  if (folder_link) {
    EXPECT_EQ(told.at("folder-link"), LeftOutCause::kNotFileOrFolder);
    EXPECT_FALSE(files->DirectoryExists("c:\\folder-link"));
    EXPECT_FALSE(files->FileExists("c:\\folder-link\\inner.txt"));
    EXPECT_EQ(CodeOf([&] { files->ChDir("c:\\folder-link"); }), 3);
    EXPECT_EQ(files->DosPathOfHost(U(Host(L"folder-link\\inner.txt").substr(4))),
              std::nullopt);
  }
}

TEST_F(NamesTest, PathsBeyondMaxPathWork) {
  const std::wstring long_name(60, L'n');
  std::wstring relative;
  std::string dos = "c:";
  for (int i = 0; i < 6; ++i) {
    relative += (i ? L"\\" : L"") + long_name + std::to_wstring(i);
    dos += "\\" + U(long_name) + std::to_string(i);
  }
  Write(relative + L"\\deep.txt", "deep");
  ASSERT_GT(Host(relative).size(), 360u);
  auto files = Services();
  EXPECT_TRUE(files->DirectoryExists(dos));
  EXPECT_TRUE(files->FileExists(dos + "\\deep.txt"));
  FileHandle h = files->OpenRead(dos + "\\deep.txt");
  char buffer[16];
  EXPECT_EQ(files->BlockRead(h, buffer, sizeof buffer), 4u);
  files->Close(h);
  EXPECT_EQ(Names(*files, dos + "\\*.*", 0),
            std::vector<std::string>{"deep.txt"});
  files->ChDir(dos);
  EXPECT_EQ(files->GetDir(0), "C" + dos.substr(1));
  files->Erase("deep.txt");
  EXPECT_FALSE(HostExists(relative + L"\\deep.txt"));
}

TEST_F(NamesTest, HostPathsTakeTheDosNamesOfTheirEntries) {
  Write(L"Sub\\日本語\\f.txt", "f");
  Write(L"Sub\\한\\g.txt", "g");
  auto files = Services();
  const std::string host = U(Host(L"").substr(4));  // as GetFullPathNameW
  EXPECT_EQ(files->DosPathOfHost(host), "C:\\");
  EXPECT_EQ(files->DosPathOfHost(host + "\\Sub\\" + "日本語\\f.txt"),
            "C:\\Sub\\" + Sjis("日本語") + "\\f.txt");
  // A typed path keeps the user's letter case; the names are as listed.
  EXPECT_EQ(files->DosPathOfHost(host + "\\SUB\\日本語"),
            "C:\\Sub\\" + Sjis("日本語"));
  EXPECT_EQ(files->DosPathOfHost(host + "\\Sub\\한\\g.txt"), std::nullopt);
  EXPECT_EQ(files->DosPathOfHost(host + "\\missing"), std::nullopt);
  EXPECT_EQ(files->DosPathOfHost(U(root_.substr(4))), std::nullopt);
}

}  // namespace
}  // namespace dupereap::win32::testing
