// The home trash is left out of the view as a trash folder, however its
// path reaches it (named directly, through a link, by HOME alone) and
// whether it was there when the services were made or made since; a folder
// that only shares its name, or a trash's name below a mount's top, is an
// ordinary folder. (The trashes at a mount's top: app/cli/
// cli_trash_folders_test.cpp, which mounts.)
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/testing/temp_drives.h"

namespace dupereap {
namespace {

namespace fs = std::filesystem;
using testing::SearchNames;
using testing::TempDrives;

// Sets (or, without a value, unsets) a variable of this process's
// environment while it lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value)
      : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(FileServicesTrashFoldersTest, TheHomeTrashIsLeftOutHoweverItIsNamed) {
  const struct Case {
    const char* name;
    // The environment, as paths below the drive's folder ("" unset).
    const char* xdg_data_home;
    const char* home;
    bool made_after_the_services;
    const char* trash;  // the folder left out, below the drive's folder
  } cases[] = {
      {"named directly", "data", "", false, "data/Trash"},
      {"made after the services", "data", "", true, "data/Trash"},
      {"through a link", "link", "", false, "data/Trash"},
      {"through a link, made after", "link", "", true, "data/Trash"},
      {"by HOME alone", "", "home", false, "home/.local/share/Trash"},
      {"a relative XDG_DATA_HOME is no home", "relative", "home", false,
       "home/.local/share/Trash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDrives drives{"c"};
    drives.MakeFolder('c', "data");
    fs::create_directory_symlink(drives.HostPath('c', "data"),
                                 drives.HostPath('c', "link"));
    const auto below = [&](const char* relative) -> std::optional<std::string> {
      if (relative[0] == '\0') return std::nullopt;
      if (std::string(relative) == "relative") return std::string("data");
      return drives.HostPath('c', relative);
    };
    const ScopedVariable xdg("XDG_DATA_HOME", below(c.xdg_data_home));
    const ScopedVariable home("HOME", below(c.home));
    // Folders of the same name elsewhere, and a trash's name not at a
    // mount's top: ordinary folders.
    for (const char* other : {"other/Trash", "other/.Trash", "other/.Trash-0",
                              "home/.local/Trash", "data/Trash2"}) {
      drives.WriteFile('c', std::string(other) + "/f", "x");
    }
    if (!c.made_after_the_services) {
      drives.WriteFile('c', c.trash + std::string("/files/f"), "x");
    }
    std::unique_ptr<FileServices> files = drives.MakeServices();
    std::map<std::string, LeftOutCause> left_out;
    files->SetLeftOutObserver([&](const LeftOutEntry& e) {
      left_out[e.host_path] = e.cause;
    });
    if (c.made_after_the_services) {
      drives.WriteFile('c', c.trash + std::string("/files/f"), "x");
    }
    const std::string trash(c.trash);
    const std::string leaf = trash.substr(trash.rfind('/') + 1);
    std::string dos_parent = "c:\\" + trash.substr(0, trash.rfind('/'));
    for (char& ch : dos_parent) ch = ch == '/' ? '\\' : ch;
    const std::vector<std::string> listed =
        SearchNames(*files, dos_parent + "\\*.*", faAnyFile & ~faVolumeID);
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).count(leaf),
              0u);
    EXPECT_EQ(left_out, (std::map<std::string, LeftOutCause>{
                            {drives.HostPath('c', trash),
                             LeftOutCause::kTrashFolder}}));
    EXPECT_FALSE(files->DirectoryExists(dos_parent + "\\" + leaf));
    EXPECT_FALSE(files->FileExists(dos_parent + "\\" + leaf + "\\files\\f"));
    for (const char* other :
         {"c:\\other\\*.*", "c:\\home\\.local\\*.*", "c:\\data\\*.*"}) {
      left_out.clear();
      SearchNames(*files, other, faAnyFile & ~faVolumeID);
      for (const auto& [path, cause] : left_out) {
        EXPECT_EQ(path, drives.HostPath('c', trash)) << other;
      }
    }
    EXPECT_EQ(SearchNames(*files, "c:\\other\\*.*", faAnyFile & ~faVolumeID),
              (std::vector<std::string>{".", "..", ".Trash", ".Trash-0",
                                        "Trash"}));
  }
}

}  // namespace
}  // namespace dupereap
