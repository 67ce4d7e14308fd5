// The file system's own attributes as DOS sees them, changes made behind
// the services' back, drives that are not ready, and the NUL device.
#include <string>
#include <vector>

#include "dos/win32/win32_test_folder_fixture.h"

namespace dupereap::win32::testing {
namespace {

using AttributesTest = Win32ServicesTest;

// Everything is prepared on the host before the services are made, so the searches start from the
// final attributes.
TEST_F(AttributesTest, SearchesFindWhatTheirAttributesAskFor) {
  Write(L"w\\plain.txt", "p");
  Write(L"w\\hidden.txt", "h");
  Write(L"w\\system.txt", "s");
  Write(L"w\\readonly.txt", "r");
  MakeFolder(L"w\\folder");
  MakeFolder(L"w\\hidfolder");
  SetAttributes(L"w\\hidden.txt", FILE_ATTRIBUTE_HIDDEN);
  SetAttributes(L"w\\system.txt", FILE_ATTRIBUTE_SYSTEM);
  SetAttributes(L"w\\readonly.txt", FILE_ATTRIBUTE_READONLY);
  SetAttributes(L"w\\hidfolder", FILE_ATTRIBUTE_HIDDEN);
  auto files = Services();
  struct Case {
    int attr;
    std::vector<std::string> names;
  };
  // A hidden, system or folder entry shows only if the mask holds each such attribute it has,
  // while plain and read-only files are in every row. hidfolder is both hidden and a folder, so
  // neither faHidden nor faDirectory alone brings it out, only faAnyFile.
  const Case cases[] = {
      {0, {"plain.txt", "readonly.txt"}},
      {faHidden, {"hidden.txt", "plain.txt", "readonly.txt"}},
      {faSysFile, {"plain.txt", "readonly.txt", "system.txt"}},
      {faDirectory, {".", "..", "folder", "plain.txt", "readonly.txt"}},
      {faAnyFile,
       {".", "..", "folder", "hidden.txt", "hidfolder", "plain.txt",
        "readonly.txt", "system.txt"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(*files, "c:\\w\\*.*", c.attr), c.names) << c.attr;
  }
  // The existence checks follow the same rule with nothing special asked for: read-only does not
  // hide a file, hidden and system do, and a folder is no file.
  EXPECT_TRUE(files->FileExists("c:\\w\\readonly.txt"));
  EXPECT_FALSE(files->FileExists("c:\\w\\hidden.txt"));
  EXPECT_FALSE(files->FileExists("c:\\w\\system.txt"));
  EXPECT_FALSE(files->FileExists("c:\\w\\folder"));
  EXPECT_TRUE(files->DirectoryExists("c:\\w\\folder\\"));
  EXPECT_FALSE(files->DirectoryExists("c:\\w\\hidfolder"));
  SearchRec rec;
  ASSERT_EQ(files->FindFirst("c:\\w\\readonly.txt", faAnyFile, rec), 0);
  // The mask drops bits such as archive, which the file system may set by itself on a new file.
  EXPECT_EQ(rec.attr & (faReadOnly | faHidden | faSysFile | faDirectory),
            faReadOnly);
  EXPECT_EQ(rec.size, 1);
  files->FindClose(rec);
  // The volume label, at a drive's root only.
  EXPECT_EQ(Names(*files, "c:\\*.*", faVolumeID),
            std::vector<std::string>{"DRIVE_C"});
  // Below the root the label search succeeds with nothing, not even the folder's ordinary files.
  EXPECT_EQ(Names(*files, "c:\\w\\*.*", faVolumeID),
            std::vector<std::string>{});
}

TEST_F(AttributesTest, SetFileAttrIsTheSystemsAndCanBeReverted) {
  Write(L"f.txt", "f");
  SetAttributes(L"f.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  auto files = Services();
  EXPECT_EQ(files->SetFileAttr("c:\\f.txt", 0), 0);
  // Asked of the system directly, so the test sees what reached the file and not what the services
  // report.
  const DWORD reset = GetFileAttributesW(Host(L"f.txt").c_str());
  EXPECT_EQ(reset & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
  EXPECT_TRUE(files->FileExists("c:\\f.txt"));
  EXPECT_EQ(files->RevertFileAttr("c:\\f.txt"), 0);
  const DWORD back = GetFileAttributesW(Host(L"f.txt").c_str());
  EXPECT_EQ(back & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  // The hidden attribute is back, so the file drops out of the plain look-up again.
  EXPECT_FALSE(files->FileExists("c:\\f.txt"));
  // The attribute calls return negated DOS codes: -2 for a file not found, -5 for access denied,
  // which NUL gets because it has no attributes to set.
  EXPECT_EQ(files->SetFileAttr("c:\\missing.txt", 0), -2);
  EXPECT_EQ(files->SetFileAttr("c:\\nul", 0), -5);
}

// What another program changes shows at the next call, also where the
// folder's stamps had long settled and its kept view is served again:
// names by the folder's stamps, sizes and attributes asked anew.
TEST_F(AttributesTest, ChangesBehindTheBackShowAtTheNextCall) {
  Write(L"w\\a.txt", "a");
  Write(L"w\\b.txt", "bb");
  Sleep(2500);  // past every racy margin: the views are kept and trusted
  auto files = Services();
  // This first search reads the folder, so the checks below run against a view that may have been
  // kept.
  EXPECT_EQ(Names(*files, "c:\\w\\*.*", 0),
            (std::vector<std::string>{"a.txt", "b.txt"}));
  ASSERT_TRUE(files->FileExists("c:\\w\\a.txt"));

  // The folder's set of names stays the same here, so only the file's own attributes can tell the
  // difference.
  SetAttributes(L"w\\a.txt", FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(files->FileExists("c:\\w\\a.txt"));
  SetAttributes(L"w\\a.txt", FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(files->FileExists("c:\\w\\a.txt"));

  // The size goes from 2 to 5 under an unchanged name; a size remembered from the first search
  // would still say 2.
  Write(L"w\\b.txt", "bbbbb");
  SearchRec rec;
  ASSERT_EQ(files->FindFirst("c:\\w\\b.txt", 0, rec), 0);
  EXPECT_EQ(rec.size, 5);
  files->FindClose(rec);

  // From here on the names themselves change: one renamed, one added, one deleted, each done past
  // the services.
  ASSERT_TRUE(MoveFileW(Host(L"w\\a.txt").c_str(), Host(L"w\\c.txt").c_str()));
  EXPECT_FALSE(files->FileExists("c:\\w\\a.txt"));
  EXPECT_TRUE(files->FileExists("c:\\w\\c.txt"));
  Write(L"w\\d.txt", "d");
  EXPECT_TRUE(files->FileExists("c:\\w\\d.txt"));
  ASSERT_TRUE(DeleteFileW(Host(L"w\\b.txt").c_str()));
  // The raising calls carry the positive code, here 2 for file not found.
  EXPECT_EQ(CodeOf([&] { files->OpenRead("c:\\w\\b.txt"); }), 2);

  // A folder replaced by another of the same name, and one renamed away.
  ASSERT_TRUE(MoveFileW(Host(L"w").c_str(), Host(L"old").c_str()));
  // Writing the file makes a new folder w at the old host path. A view kept for that path alone
  // would still list c.txt, which now lies in old.
  Write(L"w\\e.txt", "e");
  EXPECT_FALSE(files->FileExists("c:\\w\\c.txt"));
  EXPECT_TRUE(files->FileExists("c:\\w\\e.txt"));
  EXPECT_TRUE(files->FileExists("c:\\old\\c.txt"));
}

TEST_F(AttributesTest, DriveNotReadyAndDriveNotInTheTable) {
  Write(L"f.txt", "f");
  auto files = Services();
  EXPECT_TRUE(files->FileExists("c:\\f.txt"));
  // Takes away the host folder of drive c while the services are running, which stands for a drive
  // that is not ready.
  RemoveTree(Host(L""));
  ASSERT_FALSE(HostExists(L""));
  SearchRec rec;
  // Not ready is 21 and a drive missing from the table is 15; the searches return them negated,
  // the other calls raise them.
  EXPECT_EQ(files->FindFirst("c:\\*.*", faAnyFile, rec), -21);
  EXPECT_EQ(CodeOf([&] { files->OpenRead("c:\\f.txt"); }), 21);
  EXPECT_EQ(CodeOf([&] { files->ChDir("c:\\"); }), 21);
  // An existence check has no error form: a drive that is not ready just gives false.
  EXPECT_FALSE(files->FileExists("c:\\f.txt"));
  EXPECT_EQ(files->FindFirst("q:\\*.*", faAnyFile, rec), -15);
  EXPECT_EQ(CodeOf([&] { files->ChDir("q:\\"); }), 15);
  EXPECT_EQ(CodeOf([&] { files->GetDir('q'); }), 15);
  EXPECT_TRUE(files->FileExists("d:\\nul"));
}

TEST_F(AttributesTest, NulIsTheSystemsDeviceInEveryFolder) {
  MakeFolder(L"sub");
  auto files = Services();
  EXPECT_TRUE(files->FileExists("c:\\nul"));
  EXPECT_TRUE(files->FileExists("c:\\sub\\NUL"));
  // NUL is found only in a folder that exists, so the path before it is still walked.
  EXPECT_FALSE(files->FileExists("c:\\missing\\nul"));
  // The device answers to its name but is never listed, so the empty folder stays empty.
  EXPECT_EQ(Names(*files, "c:\\sub\\*.*", 0), std::vector<std::string>{});
  FileHandle h = files->OpenRead("c:\\sub\\nul");
  char buffer[8];
  // NUL reads as an empty file: no bytes, at its end from the start, size 0.
  EXPECT_EQ(files->BlockRead(h, buffer, sizeof buffer), 0u);
  EXPECT_TRUE(files->Eof(h));
  EXPECT_EQ(files->FileSize(h), 0);
  files->Close(h);
  // The first close ended the handle, so the second is refused with 6, invalid handle.
  EXPECT_EQ(CodeOf([&] { files->Close(h); }), 6);
  // Without an identity NUL can never be offered to the checked erasure, and the plain one refuses
  // it with 5.
  EXPECT_FALSE(files->Identify("c:\\nul"));
  EXPECT_EQ(CodeOf([&] { files->Erase("c:\\nul"); }), 5);
}

}  // namespace
}  // namespace dupereap::win32::testing
