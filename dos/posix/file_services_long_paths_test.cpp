// Files below host paths longer than PATH_MAX (4096 bytes): listed, read,
// identified, their attributes set and put back, erased (the checked
// erasure and the plain one), their folders removed, like any other; and a
// reference file below such a path kept. Each case under change notices and
// under stamps alone, whose looks at a folder go by its path.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "dos/file_services.h"
#include "dos/testing/deep_folders.h"
#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

using testing::DeepFolders;
using testing::IOErrorCodeOf;
using testing::TempDrives;

class FileServicesLongPathsTest
    : public ::testing::TestWithParam<FolderValidation> {
 protected:
  // The DOS path of `name` in the deepest folder.
  std::string Deep(const std::string& name = "") const {
    const std::string folder = "c:\\deep\\" + deep.DosNames();
    return name.empty() ? folder : folder + "\\" + name;
  }
  // The DOS names a wildcard search of the deepest folder finds, with their
  // sizes and attributes.
  std::vector<std::string> Listed() {
    std::vector<std::string> found;
    SearchRec rec;
    for (int rc = files->FindFirst(Deep("*.*"), faAnyFile, rec); rc == 0;
         rc = files->FindNext(rec)) {
      if (rec.name == "." || rec.name == "..") continue;
      found.push_back(rec.name + " " + std::to_string(rec.size) + " " +
                      std::to_string(rec.attr));
    }
    files->FindClose(rec);
    return found;
  }

  TempDrives drives{"c"};
  DeepFolders deep{drives.HostPath('c', "deep")};
  std::unique_ptr<FileServices> files = drives.MakeServices(GetParam());
};

TEST_P(FileServicesLongPathsTest, ListsReadsAndIdentifiesAFileBelowIt) {
  deep.Write("A.TXT", "deep bytes");
  deep.MakeFolder("SUB");
  std::vector<LeftOutEntry> left_out;
  files->SetLeftOutObserver(
      [&](const LeftOutEntry& e) { left_out.push_back(e); });
  EXPECT_EQ(Listed(), (std::vector<std::string>{
                          "A.TXT 10 0",
                          "SUB 0 " + std::to_string(faDirectory)}));
  EXPECT_TRUE(left_out.empty());
  EXPECT_TRUE(files->FileExists(Deep("A.TXT")));
  EXPECT_TRUE(files->DirectoryExists(Deep("SUB")));
  ASSERT_TRUE(files->Identify(Deep("A.TXT")).has_value());
  FileHandle h = files->OpenRead(Deep("A.TXT"));
  char buffer[32];
  EXPECT_EQ(std::string(buffer, files->BlockRead(h, buffer, sizeof buffer)),
            "deep bytes");
  files->Close(h);
  std::string dos_form = Deep("A.TXT");
  dos_form[0] = 'C';
  EXPECT_EQ(files->DosPathOfHost(deep.Path() + "/A.TXT"), dos_form);
  files->ChDir(Deep("SUB"));
  EXPECT_TRUE(files->FileExists("..\\A.TXT"));
}

TEST_P(FileServicesLongPathsTest, SetsAndPutsBackAttributesBelowIt) {
  deep.Write("RO.TXT", "read only", 0444);
  EXPECT_EQ(Listed(), std::vector<std::string>{
                          "RO.TXT 9 " + std::to_string(faReadOnly)});
  ASSERT_EQ(files->SetFileAttr(Deep("RO.TXT"), faHidden), 0);
  struct stat st {};
  ASSERT_EQ(fstatat(deep.Dir(), "RO.TXT", &st, 0), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);  // read-only reset
  EXPECT_EQ(Listed(), std::vector<std::string>{
                          "RO.TXT 9 " + std::to_string(faHidden)});
  ASSERT_EQ(files->RevertFileAttr(Deep("RO.TXT")), 0);
  ASSERT_EQ(fstatat(deep.Dir(), "RO.TXT", &st, 0), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_EQ(Listed(), std::vector<std::string>{
                          "RO.TXT 9 " + std::to_string(faReadOnly)});
}

TEST_P(FileServicesLongPathsTest, ErasesADuplicateWhicheverSideIsBelowIt) {
  struct Case {
    const char* name;
    bool sweep_deep;  // else the reference
    bool read_only;   // reset first, as --force does
  };
  const Case cases[] = {
      {"sweep file below it", true, false},
      {"read-only sweep file below it", true, true},
      {"reference below it", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    deep.Write("A.TXT", "same", c.read_only ? 0444 : 0644);
    drives.WriteFile('c', "short/A.TXT", "same");
    const std::string sweep = c.sweep_deep ? Deep("A.TXT") : "c:\\short\\A.TXT";
    const std::string ref = c.sweep_deep ? "c:\\short\\A.TXT" : Deep("A.TXT");
    const FileIdentity sweep_id = files->Identify(sweep).value_or(FileIdentity{});
    const FileIdentity ref_id = files->Identify(ref).value_or(FileIdentity{});
    if (c.read_only) {
      EXPECT_EQ(IOErrorCodeOf([&] {
                  files->EraseIfUnchanged(sweep, sweep_id, ref, ref_id);
                }),
                5);
      ASSERT_EQ(files->SetFileAttr(sweep, 0), 0);
    }
    files->EraseIfUnchanged(sweep, sweep_id, ref, ref_id);
    EXPECT_FALSE(files->FileExists(sweep));
    EXPECT_TRUE(files->FileExists(ref));
    EXPECT_EQ(deep.Has("A.TXT"), !c.sweep_deep);
    // No file left aside under a temporary name.
    EXPECT_EQ(deep.Names(), c.sweep_deep ? std::vector<std::string>{}
                                         : std::vector<std::string>{"A.TXT"});
    unlinkat(deep.Dir(), "A.TXT", 0);
    unlink(drives.HostPath('c', "short/A.TXT").c_str());
  }
}

TEST_P(FileServicesLongPathsTest, ErasesAFileAndRemovesAFolderBelowIt) {
  deep.Write("B.TXT", "plain");
  deep.MakeFolder("EMPTY");
  files->Erase(Deep("B.TXT"));
  files->RmDir(Deep("EMPTY"));
  EXPECT_TRUE(deep.Names().empty());
  EXPECT_TRUE(Listed().empty());
}

INSTANTIATE_TEST_SUITE_P(
    BothValidations, FileServicesLongPathsTest,
    ::testing::Values(FolderValidation::kChangeNotices,
                      FolderValidation::kStamps),
    [](const ::testing::TestParamInfo<FolderValidation>& info) {
      return info.param == FolderValidation::kStamps ? "Stamps" : "Notices";
    });

}  // namespace
}  // namespace dupereap
