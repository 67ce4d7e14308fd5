// Files left by an interrupted erasure under its temporary name: never
// listed as files of their folder, put back under their own name by the
// next search with wildcards when that name is free (left where they are
// otherwise), only told of where the services may change nothing; names
// that merely look like the temporary form stay ordinary files. And the
// checked erasure's side: a name too long to be kept whole in the
// temporary form is not moved aside.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "dos/posix/erasure_fixture.h"
#include "dos/posix/host/erasure_temp_name.h"
#include "dos/preview_file_services.h"
#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

using testing::IOErrorCodeOf;
using testing::SearchNames;
using testing::TempDrives;

// The new form's leftover of "b.txt", written by hand as the erasure names
// it: the test pins the form the README gives.
constexpr char kLeftoverOfB[] = ".dupereap-erasing-0123456789abcdef-b.txt";
constexpr char kLeftoverOfC[] = ".dupereap-erasing-00000000000000ff-c.txt";
constexpr char kEarlierFormOfD[] = ".dupereap-0badcafe-d.txt";

std::string Content(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Host name -> content of every plain file of `folder`, and its folders
// with an empty content marked "/".
std::map<std::string, std::string> OnDisk(const std::string& folder) {
  std::map<std::string, std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    found[e.path().filename()] =
        e.is_directory() ? "/" : Content(e.path().string());
  }
  return found;
}

class FileServicesLeftoversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = drives.MakeFolder('c', "f");
    Watch(*files);
  }
  // Hears of what `services` put back and leave out.
  void Watch(FileServices& services) {
    services.SetLeftOutObserver([this](const LeftOutEntry& e) {
      left_out[e.host_path] = e.cause;
    });
    services.SetPutBackObserver(
        [this](const PutBackEntry& e) { put_back.push_back(e); });
  }
  std::string Host(const std::string& name) { return folder + "/" + name; }
  std::vector<std::string> Listed(FileServices& services) {
    return SearchNames(services, "c:\\f\\*.*", faAnyFile & ~faVolumeID);
  }

  TempDrives drives{"c"};
  std::unique_ptr<FileServices> files = drives.MakeServices();
  std::string folder;
  std::map<std::string, LeftOutCause> left_out;
  std::vector<PutBackEntry> put_back;
};

TEST_F(FileServicesLeftoversTest, WildcardSearchPutsBackWhatItMayAndListsIt) {
  drives.WriteFile('c', std::string("f/") + kLeftoverOfB, "bee");
  drives.WriteFile('c', "f/c.txt", "the user's own c");
  drives.WriteFile('c', std::string("f/") + kLeftoverOfC, "cee");
  drives.WriteFile('c', std::string("f/") + kEarlierFormOfD, "dee");
  struct stat before {};
  ASSERT_EQ(lstat(Host(kLeftoverOfB).c_str(), &before), 0);

  // A search of one name puts nothing back: the file is not found, and
  // stays.
  EXPECT_FALSE(files->FileExists("c:\\f\\b.txt"));
  EXPECT_TRUE(put_back.empty());
  EXPECT_EQ(OnDisk(folder).count(kLeftoverOfB), 1u);

  // Put back under its own name, the same file, and found by the same
  // search as any other file of the folder.
  EXPECT_EQ(Listed(*files),
            (std::vector<std::string>{".", "..", "b.txt", "c.txt"}));
  ASSERT_EQ(put_back.size(), 1u);
  EXPECT_EQ(put_back[0].temp_host_path, Host(kLeftoverOfB));
  EXPECT_EQ(put_back[0].host_path, Host("b.txt"));
  EXPECT_TRUE(put_back[0].done);
  struct stat after {};
  ASSERT_EQ(lstat(Host("b.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_TRUE(files->FileExists("c:\\f\\b.txt"));

  // Its name taken, or of the earlier form: left where it is, left out,
  // never renamed, never listed.
  EXPECT_EQ(left_out,
            (std::map<std::string, LeftOutCause>{
                {Host(kLeftoverOfC), LeftOutCause::kInterruptedErasure},
                {Host(kEarlierFormOfD), LeftOutCause::kInterruptedErasure}}));
  EXPECT_EQ(OnDisk(folder), (std::map<std::string, std::string>{
                                {"b.txt", "bee"},
                                {"c.txt", "the user's own c"},
                                {kLeftoverOfC, "cee"},
                                {kEarlierFormOfD, "dee"}}));
  EXPECT_FALSE(files->Identify(std::string("c:\\f\\") + kLeftoverOfC));
  EXPECT_FALSE(files->FileExists("c:\\f\\d.txt"));

  // Once put back it is an ordinary file: the next search tells nothing.
  put_back.clear();
  Listed(*files);
  EXPECT_TRUE(put_back.empty());
}

// The folder form of a long name: a temporary folder holding exactly one
// plain file is put back (the file under its own name, the folder gone);
// any other is left where it is, told as left out, never listed, never
// entered.
TEST_F(FileServicesLeftoversTest, TemporaryFolderOfOneFileIsPutBack) {
  constexpr char kTemp[] = ".dupereap-erasing-0123456789abcdef";
  const std::string long_name(230, 'l');
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> inside;  // "/": folder
    bool name_taken;
    bool put_back;
  };
  const Case cases[] = {
      {"one plain file", {{long_name, "long"}}, false, true},
      {"its name taken", {{long_name, "long"}}, true, false},
      {"two files", {{long_name, "long"}, {"x", "x"}}, false, false},
      {"a folder", {{long_name, "/"}}, false, false},
      {"empty", {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDrives d{"c"};
    const std::string f = d.MakeFolder('c', "f");
    std::unique_ptr<FileServices> services = d.MakeServices();
    left_out.clear();
    put_back.clear();
    Watch(*services);
    d.MakeFolder('c', std::string("f/") + kTemp);
    for (const auto& [name, content] : c.inside) {
      if (content == "/") {
        d.MakeFolder('c', std::string("f/") + kTemp + "/" + name);
      } else {
        d.WriteFile('c', std::string("f/") + kTemp + "/" + name, content);
      }
    }
    if (c.name_taken) d.WriteFile('c', "f/" + long_name, "the user's own");
    const std::string temp_host = f + "/" + kTemp;
    if (c.put_back) {
      // Services that may change nothing only tell: would be put back.
      std::unique_ptr<FileServices> telling = d.MakeServices();
      telling->SetPutBackLeftovers(false);
      Watch(*telling);
      EXPECT_EQ(SearchNames(*telling, "c:\\f\\*.*", faAnyFile & ~faVolumeID),
                (std::vector<std::string>{".", ".."}));
      ASSERT_EQ(put_back.size(), 1u);
      EXPECT_EQ(put_back[0].host_path, f + "/" + long_name);
      EXPECT_FALSE(put_back[0].done);
      EXPECT_TRUE(left_out.empty());
      EXPECT_EQ(OnDisk(temp_host),
                (std::map<std::string, std::string>{{long_name, "long"}}));
      put_back.clear();
      Watch(*services);
    }
    const std::vector<std::string> listed =
        SearchNames(*services, "c:\\f\\*.*", faAnyFile & ~faVolumeID);
    if (c.put_back) {
      EXPECT_EQ(listed, (std::vector<std::string>{".", "..", long_name}));
      ASSERT_EQ(put_back.size(), 1u);
      EXPECT_EQ(put_back[0].temp_host_path, temp_host);
      EXPECT_EQ(put_back[0].host_path, f + "/" + long_name);
      EXPECT_TRUE(put_back[0].done);
      EXPECT_EQ(OnDisk(f),
                (std::map<std::string, std::string>{{long_name, "long"}}));
      EXPECT_TRUE(left_out.empty());
      continue;
    }
    EXPECT_TRUE(put_back.empty());
    EXPECT_EQ(left_out, (std::map<std::string, LeftOutCause>{
                            {temp_host, LeftOutCause::kInterruptedErasure}}));
    EXPECT_EQ(OnDisk(f).count(kTemp), 1u);
    EXPECT_EQ(OnDisk(temp_host).size(), c.inside.size());
    // Never listed, so never entered or compared.
    for (const std::string& name : listed) {
      EXPECT_EQ(name.find(".dupereap"), std::string::npos) << name;
    }
    EXPECT_FALSE(services->DirectoryExists(std::string("c:\\f\\") + kTemp));
  }
}

TEST_F(FileServicesLeftoversTest, NamesThatOnlyLookLikeTheFormStayOrdinary) {
  const std::vector<std::string> lookalikes = {
      ".dupereap-notes.txt",
      ".dupereap-erasing-notes.txt",
      ".dupereap-erasing-0123456789abcde-x.txt",    // 15 digits
      ".dupereap-erasing-0123456789abcdef0-x.txt",  // 17 digits
      ".dupereap-erasing-0123456789ABCDEF-x.txt",   // upper case
      ".dupereap-erasing-0123456789abcdef-",        // no name of its own
      ".dupereap-erasing-0123456789abcdefx.txt",    // no hyphen
      ".dupereap-0badcafe.txt",
      ".dupereap-0badcaf-x.txt",   // 7 digits
      ".dupereap-0BADCAFE-x.txt",  // upper case
      "dupereap-erasing-0123456789abcdef-x.txt",  // no dot
  };
  std::set<std::string> expected = {".", ".."};
  for (const std::string& name : lookalikes) {
    drives.WriteFile('c', "f/" + name, name);
    expected.insert(name);
  }
  // A folder of the form is no file an erasure moved aside: listed.
  const std::string folder_of_form = ".dupereap-erasing-1111111111111111-g";
  drives.MakeFolder('c', "f/" + folder_of_form);
  expected.insert(folder_of_form);

  const std::vector<std::string> listed = Listed(*files);
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
  EXPECT_TRUE(put_back.empty());
  EXPECT_TRUE(left_out.empty());
  EXPECT_EQ(OnDisk(folder).size(), lookalikes.size() + 1);
}

TEST_F(FileServicesLeftoversTest, OnlyToldWhereNothingMayChange) {
  drives.WriteFile('c', std::string("f/") + kLeftoverOfB, "bee");
  drives.WriteFile('c', "f/c.txt", "the user's own c");
  drives.WriteFile('c', std::string("f/") + kLeftoverOfC, "cee");
  const std::map<std::string, std::string> before = OnDisk(folder);
  // The services told so themselves, and a preview over services that
  // would put back, whatever the preview is then asked.
  auto check = [&](FileServices& services) {
    SCOPED_TRACE(&services == files.get() ? "services" : "preview");
    put_back.clear();
    left_out.clear();
    // Shown as the folder would be once it was put back: found under its
    // own name and read through its temporary one, which stays.
    EXPECT_EQ(Listed(services),
              (std::vector<std::string>{".", "..", "b.txt", "c.txt"}));
    EXPECT_TRUE(services.FileExists("c:\\f\\b.txt"));
    EXPECT_EQ(testing::ReadAllThrough(services, "c:\\f\\b.txt"), "bee");
    EXPECT_EQ(services.HostPathOf("c:\\f\\b.txt"), Host(kLeftoverOfB));
    EXPECT_EQ(OnDisk(folder), before);
    ASSERT_EQ(put_back.size(), 1u);
    EXPECT_EQ(put_back[0].host_path, Host("b.txt"));
    EXPECT_FALSE(put_back[0].done);
    // The one that would be put back is not told as left out too.
    EXPECT_EQ(left_out, (std::map<std::string, LeftOutCause>{
                            {Host(kLeftoverOfC),
                             LeftOutCause::kInterruptedErasure}}));
  };
  files->SetPutBackLeftovers(false);
  check(*files);

  std::unique_ptr<FileServices> disk = drives.MakeServices();
  PreviewFileServices preview(*disk);
  preview.SetPutBackLeftovers(true);
  Watch(preview);
  check(preview);
}

// The erasure keeps the whole name in the temporary one, or, for a name
// too long for that, keeps it in a temporary folder of its own: a name of
// any length is erased, and nothing is left in its folder.
TEST(FileServicesLeftoverFormTest, NamesOfAnyLengthAreErased) {
  const std::string fits(255 - std::string(kLeftoverOfB).size() +
                             std::string("b.txt").size(),
                         'a');
  std::optional<std::string> temp = ErasureTempName(fits, 0x0123456789abcdef);
  ASSERT_TRUE(temp);
  EXPECT_EQ(temp->size(), 255u);
  EXPECT_EQ(ParseErasureTempName(*temp)->own_name, fits);
  EXPECT_FALSE(ErasureTempName(fits + "a", 1));

  std::string japanese;  // 85 characters of three bytes: 255 bytes
  for (int i = 0; i < 85; ++i) japanese += "\xe3\x81\x82";  // あ
  for (const std::string& name : {fits, fits + "a", japanese}) {
    SCOPED_TRACE(name.size());
    TempDrives drives("c");
    drives.WriteFile('c', "ref/" + name, "same");
    drives.WriteFile('c', "sweep/" + name, "same");
    std::unique_ptr<FileServices> files = drives.MakeServices();
    std::string dos_name = name;
    if (name == japanese) {
      dos_name.clear();
      for (int i = 0; i < 85; ++i) dos_name += "\x82\xa0";  // CP932
    }
    const std::string sweep = "c:\\sweep\\" + dos_name;
    const std::string ref = "c:\\ref\\" + dos_name;
    const std::optional<FileIdentity> s = files->Identify(sweep);
    const std::optional<FileIdentity> r = files->Identify(ref);
    ASSERT_TRUE(s && r);
    EXPECT_EQ(
        IOErrorCodeOf([&] { files->EraseIfUnchanged(sweep, *s, ref, *r); }), 0);
    EXPECT_TRUE(OnDisk(drives.HostPath('c', "sweep")).empty());
    EXPECT_EQ(OnDisk(drives.HostPath('c', "ref")),
              (std::map<std::string, std::string>{{name, "same"}}));
  }
}

}  // namespace
}  // namespace dupereap
