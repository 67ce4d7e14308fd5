// The window's modes from its command line: the arguments as main parses
// them, a preview that changes nothing on the disk, a trash mode whose
// duplicates trash-cli lists and restores, a run refused when no trash can
// take the sweep folder, and the desktop entry's actions.
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "app/window/form1_fixture.h"
#include "app/session/sweep_trash_check.h"
#include "app/window/window_arguments.h"
#include "app/window/window_session.h"
#include "engine/run_jobs.h"
#include "text/cp932.h"

namespace dupereap::testing {
namespace {

namespace fs = std::filesystem;

// ---- The arguments ----

struct ArgumentCase {
  std::vector<std::string> args;  // after the program's name
  // A refused row ends at its error message; the mode, jobs and toolkit values beside it are not
  // compared.
  bool ok;
  ErasureMode mode;
  // A row without a jobs option expects 0, which is also what a parsed result must hold then.
  int jobs;
  std::vector<std::string> toolkit;  // after the program's name
};

TEST(WindowArguments, ParsesAsTheToolDoes) {
  using M = ErasureMode;
  const ArgumentCase cases[] = {
      {{}, true, M::kErase, 0, {}},
      {{"--dry-run"}, true, M::kPreview, 0, {}},
      {{"-n"}, true, M::kPreview, 0, {}},
      {{"--trash"}, true, M::kTrash, 0, {}},
      // The preview wins, over a trashing run's services, as the tool's.
      {{"--trash", "-n"}, true, M::kPreview, 0, {}},
      {{"--jobs", "4"}, true, M::kErase, 4, {}},
      {{"--jobs=8", "--trash"}, true, M::kTrash, 8, {}},
      {{"-j", "2"}, true, M::kErase, 2, {}},
      {{"-j3"}, true, M::kErase, 3, {}},
      {{"-j"}, false, M::kErase, 0, {}},
      {{"--jobs=0"}, false, M::kErase, 0, {}},
      {{"--jobs", "1025"}, false, M::kErase, 0, {}},
      {{"-j", "x"}, false, M::kErase, 0, {}},
      {{"--frobnicate"}, false, M::kErase, 0, {}},
      {{"-x"}, false, M::kErase, 0, {}},
      // Short options combine, as the tool's: -q is none of the window's.
      {{"-nq"}, false, M::kErase, 0, {}},
      {{"-nj4"}, true, M::kPreview, 4, {}},
      {{"-j4", "-n"}, true, M::kPreview, 4, {}},
      // A long option cut to a start that names it alone.
      {{"--dry"}, true, M::kPreview, 0, {}},
      {{"--tr", "--jo=2"}, true, M::kTrash, 2, {}},
      {{"--jobs=4"}, true, M::kErase, 4, {}},
      {{"--j", "4"}, true, M::kErase, 4, {}},
      {{"--ver"}, true, M::kErase, 0, {}},
      {{"--dry-run=1"}, false, M::kErase, 0, {}},
      // Qt's options by their names, the others the window's: a single
      // dash and a name Qt does not know is a bundle of short options.
      {{"-reverse", "-nj2"}, true, M::kPreview, 2, {"-reverse"}},
      {{"-style", "fusion", "-j", "3"}, true, M::kErase, 3,
       {"-style", "fusion"}},
      {{"-frob"}, false, M::kErase, 0, {}},
      {{"--", "-style=fusion"}, false, M::kErase, 0, {}},
      {{"folder"}, false, M::kErase, 0, {}},
      {{"--", "--trash"}, false, M::kErase, 0, {}},
      {{"--"}, true, M::kErase, 0, {}},
      {{"-platform", "offscreen", "-n"}, true, M::kPreview, 0,
       {"-platform", "offscreen"}},
      {{"-style=fusion", "--trash"}, true, M::kTrash, 0, {"-style=fusion"}},
  };
  for (const ArgumentCase& c : cases) {
    std::vector<std::string> args = {"dupereap"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string error;
    const std::optional<WindowArguments> parsed =
        ParseWindowArguments(args, error);
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    ASSERT_EQ(parsed.has_value(), c.ok) << shown << error;
    if (!parsed) {
      EXPECT_FALSE(error.empty()) << shown;
      continue;
    }
    EXPECT_EQ(ModeOf(*parsed), c.mode) << shown;
    EXPECT_EQ(parsed->jobs, c.jobs) << shown;
    std::vector<std::string> toolkit = {"dupereap"};
    toolkit.insert(toolkit.end(), c.toolkit.begin(), c.toolkit.end());
    EXPECT_EQ(parsed->toolkit_arguments, toolkit) << shown;
  }
}

// A request for help or the version counts as a successful parse with a flag set, not as a
// refusal, so the result is read directly through the optional.
TEST(WindowArguments, HelpAndVersion) {
  std::string error;
  EXPECT_TRUE(ParseWindowArguments({"dupereap", "--help"}, error)->help);
  EXPECT_TRUE(ParseWindowArguments({"dupereap", "-h"}, error)->help);
  EXPECT_TRUE(ParseWindowArguments({"dupereap", "--version"}, error)->version);
  for (const char* option : {"--dry-run", "--trash", "--jobs"}) {
    EXPECT_NE(WindowUsageText().find(option), std::string::npos) << option;
  }
}

// The default --jobs the help tells is the one the window's runs take
// (Form1 sets DefaultJobs()), by its rule and on this machine.
TEST(WindowArguments, HelpTellsTheDefaultJobsTheRunTakes) {
  const std::string help = WindowUsageText();
  EXPECT_EQ(help.find("default 1"), std::string::npos) << help;
  EXPECT_EQ(help.find('%'), std::string::npos) << help;
  EXPECT_NE(help.find("(default: " + std::to_string(kMeasuredBestJobs) +
                      ", or the hardware threads"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("below " + std::to_string(kFewestThreadsForWorkers) +
                      " threads; here " + std::to_string(DefaultJobs()) + ";"),
            std::string::npos)
      << help;
}

// ---- The modes ----

// Every entry below `root`: a folder as "/", a file by its bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(entry.path(), root).string();
    // is_directory follows links, so a link to a folder needs the second test to stay out of this
    // branch. The iterator does not descend into such a link either.
    if (entry.is_directory() && !entry.is_symlink()) {
      tree[rel] = "/";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      tree[rel] = bytes.str();
    }
  }
  return tree;
}

// Runs the text through the shell and returns its output, or an empty string if no pipe could be
// opened. The redirection stands at the end of the text, so in a chain such as HomeShell's it
// belongs to the last command.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    // Waits for the command to end, so its effects on the disk are there when Shell returns. The
    // exit status is dropped: callers judge by the output.
    pclose(pipe);
  }
  return out;
}

// Makes one shell word of any text without NULs. Inside single quotes only the quote itself is
// special, so it is written as close, escaped quote, reopen: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The process's HOME and XDG_DATA_HOME, put back when the test ends: the
// trash the window's session takes is the one they name.
class EnvironmentKeeper {
 public:
  EnvironmentKeeper() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // The value is copied because a later setenv may invalidate the pointer from getenv. An
      // empty optional marks a variable that was not set, which differs from one set to an empty
      // text.
      kept_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
  }
  ~EnvironmentKeeper() {
    for (const auto& [name, value] : kept_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  static constexpr const char* kNames[] = {"HOME", "XDG_DATA_HOME"};
  std::map<std::string, std::optional<std::string>> kept_;
};

// A window made as main makes it, from a command line, over the temporary
// drives: c:\REF\A.TXT and c:\SWEEP\B.TXT hold the same bytes, and so does
// c:\SWEEP\SUB\C.TXT.
class ModesTest : public Form1Test {
 protected:
  // The order matters. The form works on the session's files but belongs to the base fixture, so
  // left alone it would outlive the session. Both go before the mounts they may have used, and the
  // mounts come off in reverse, so that one inside another goes first.
  ~ModesTest() override {
    form.reset();
    session.reset();
    for (auto it = unmounts.rbegin(); it != unmounts.rend(); ++it) {
      // MNT_DETACH takes the mount out of the tree even while something still holds it open, where
      // a plain unmount would fail as busy.
      EXPECT_EQ(umount2(it->c_str(), MNT_DETACH), 0) << *it;
    }
  }

  // The prefix is joined as it is, so it must end in a slash: "MNT/" gives MNT/REF/A.TXT.
  void WriteDuplicates(const std::string& under = "") {
    drives.WriteFile('c', under + "REF/A.TXT", "same bytes");
    drives.WriteFile('c', under + "SWEEP/B.TXT", "same bytes");
    drives.WriteFile('c', under + "SWEEP/SUB/C.TXT", "same bytes");
    // The one sweep file without a twin: it must outlast a run, and it keeps SWEEP itself from
    // becoming empty.
    drives.WriteFile('c', under + "SWEEP/OTHER.TXT", "other bytes");
  }

  // A home of the test's own, on the drives' file system: its trash is the
  // one a trashing run takes.
  void UseOwnHome() {
    home = drives.MakeFolder('d', "home");
    data = home + "/.local/share";
    setenv("HOME", home.c_str(), 1);
    // Set as well as HOME because an inherited XDG_DATA_HOME would take precedence and lead the
    // run to another trash. The environment member puts both back.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
  }

  void StartWith(std::vector<std::string> command_line) {
    command_line.insert(command_line.begin(), "dupereap");
    std::string error;
    const std::optional<WindowArguments> args =
        ParseWindowArguments(command_line, error);
    ASSERT_TRUE(args) << error;
    session = std::make_unique<WindowSession>(drives.MakeServices(),
                                              drives.Table(), *args);
    // Hooked in before the form is made, so that an error box raised while it is being created is
    // collected in boxes too.
    vcl::Application->SetErrorBoxHook(
        [this](const std::string& title, const std::string& text) {
          boxes.push_back({title, text});
        });
    form = vcl::CreateForm<TForm1>(session->Files());
    session->Apply(*form);
    Show();
  }

  // Removing emptied folders is switched on for these runs, so SUB goes once C.TXT has left it.
  // The tests look at the results straight after the click, which returns when the run is over.
  void RunOver(const std::string& reference, const std::string& sweep) {
    form->DirectoryListBox1.MoveTo(reference);
    form->DirectoryListBox2.MoveTo(sweep);
    form->cbRmDir.SetChecked(true);
    Click(form->Button1);
  }

  // Returns false without root, and also when root may not mount, as in some containers. The
  // folder is made first because a mount needs an existing mount point, and the path is noted for
  // the destructor only after success.
  bool MountTmpfs(const std::string& at) {
    fs::create_directories(at);
    if (geteuid() != 0 ||
        mount("tmpfs", at.c_str(), "tmpfs", 0, "size=16m,mode=0755") != 0) {
      return false;
    }
    unmounts.push_back(at);
    return true;
  }

  // Runs a command in the folder `in` with the test's own trash; UseOwnHome must have filled home
  // and data. Chained with &&, the command does not run if the folder cannot be entered.
  std::string HomeShell(const std::string& command, const std::string& in) {
    return Shell("cd " + Quoted(in) + " && export HOME=" + Quoted(home) +
                 " XDG_DATA_HOME=" + Quoted(data) + " && " + command);
  }

  // The log writes the folders in lower case but the file names as they are on the disk. It holds
  // CP932 text, so expected lines are converted before they are compared.
  const std::string kIdentical =
      Sjis("c:\\ref\\A.TXTとc:\\sweep\\B.TXTは同じファイルです");
  const std::string kEnds = Sjis("終了しました");

  // Saves the variables before the test body can change them. As a member it is destroyed after
  // the destructor's body, so the form and the session are gone before the old values return.
  EnvironmentKeeper environment;
  std::unique_ptr<WindowSession> session;
  std::vector<std::string> unmounts;
  std::string home, data;
};

TEST_F(ModesTest, DefaultModeKeepsTheDesignedCaptionAndErases) {
  WriteDuplicates();
  StartWith({});
  EXPECT_EQ(form->Caption(), "DUPEREAP");
  EXPECT_EQ(form->Mode(), ErasureMode::kErase);
  RunOver("c:\\REF", "c:\\SWEEP");
  EXPECT_TRUE(LogHas(kIdentical));
  EXPECT_FALSE(fs::exists(drives.HostPath('c', "SWEEP/B.TXT")));
}

TEST_F(ModesTest, PreviewChangesNothingOnTheDiskAndLogsThePairs) {
  WriteDuplicates();
  // Taken before the window starts, so a change made by opening it would show up as well as one
  // made by the run.
  const auto before = Tree(drives.FsPath('c'));
  StartWith({"--dry-run", "--jobs", "3"});
  EXPECT_EQ(form->Caption(), Sjis("DUPEREAP（プレビュー）"));
  EXPECT_EQ(form->Mode(), ErasureMode::kPreview);
  RunOver("c:\\REF", "c:\\SWEEP");
  EXPECT_TRUE(LogHas(kIdentical));
  EXPECT_TRUE(LogHas(
      Sjis("c:\\ref\\A.TXTとc:\\sweep\\SUB\\C.TXTは同じファイルです")));
  EXPECT_TRUE(LogHas(kEnds));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Tree(drives.FsPath('c')), before);
  // The lists saw the preview's disk: the emptied SUB is gone from it.
  form->DirectoryListBox2.MoveTo("c:\\SWEEP");
  // A code other than 0 means the move failed, although the comparison above has just shown that
  // SUB is still on the real disk.
  EXPECT_NE(IOErrorCodeOf([&] { form->DirectoryListBox2.MoveTo("c:\\SWEEP\\SUB"); }),
            0);
}

TEST_F(ModesTest, TrashModeLeavesTheDuplicatesRestorableByTrashCli) {
  WriteDuplicates();
  UseOwnHome();
  StartWith({"--trash"});
  EXPECT_EQ(form->Caption(), Sjis("DUPEREAP（ごみ箱へ移動）"));
  EXPECT_EQ(form->Mode(), ErasureMode::kTrash);
  RunOver("c:\\REF", "c:\\SWEEP");
  // The message is built only when the check fails, and then there is at least one box to index.
  ASSERT_TRUE(boxes.empty()) << ToUtf8ForDisplay(boxes[0].text);
  EXPECT_TRUE(LogHas(kIdentical));
  const std::string b = drives.HostPath('c', "SWEEP/B.TXT");
  const std::string c = drives.HostPath('c', "SWEEP/SUB/C.TXT");
  EXPECT_FALSE(fs::exists(b));
  EXPECT_FALSE(fs::exists(c));
  // The trash holds the files side by side under their own names, without SUB in between. The
  // exact comparison also shows that neither the emptied folder nor OTHER.TXT was put there.
  EXPECT_EQ(Tree(data + "/Trash/files"),
            (std::map<std::string, std::string>{{"B.TXT", "same bytes"},
                                                {"C.TXT", "same bytes"}}));

  // The shell prints the tool's path if it finds one. The checks of the trash's contents have run
  // by now, so a missing tool costs just the listing and the restoring.
  if (Shell("command -v trash-restore").find("trash-restore") ==
      std::string::npos) {
    GTEST_SKIP() << "trash-cli is not installed: its listing is left out";
  }
  const std::string sweep = drives.HostPath('c', "SWEEP");
  const std::string listed = HomeShell("trash-list", sweep);
  // The space before and the line end after pin down the whole path, so a longer path that merely
  // contains it does not match.
  EXPECT_NE(listed.find(" " + b + "\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find(" " + c + "\n"), std::string::npos) << listed;
  // Put back: trash-restore offers the files below the folder it runs in.
  // SUB went with --remove-empty-folders; restoring makes it again.
  const std::string said = HomeShell("echo 0 | trash-restore", sweep) +
                           HomeShell("echo 0 | trash-restore", sweep);
  EXPECT_EQ(Tree(drives.FsPath('c', "SWEEP")),
            (std::map<std::string, std::string>{{"B.TXT", "same bytes"},
                                                {"OTHER.TXT", "other bytes"},
                                                {"SUB", "/"},
                                                {"SUB/C.TXT", "same bytes"}}))
      << said;
}

TEST_F(ModesTest, NoTrashForTheSweepFolderShowsTheErrorBoxAndStartsNoRun) {
  // HOME and XDG_DATA_HOME unset, the sweep folder on a mount whose own
  // trash is a link: no trash can take its files.
  const std::string top = drives.HostPath('c', "MNT");
  if (!MountTmpfs(top)) GTEST_SKIP() << "mounting a tmpfs needs root";
  // Written after the mounting, because the new file system would hide anything put below MNT
  // earlier.
  WriteDuplicates("MNT/");
  // The relative target is resolved from the link's own folder, so it leads to MNT/REF. For user
  // id 0 the link is called .Trash-0, the name of a per-user trash at the top of a mount.
  fs::create_directory_symlink("REF", top + "/.Trash-" + std::to_string(getuid()));
  unsetenv("HOME");
  unsetenv("XDG_DATA_HOME");
  const auto before = Tree(drives.FsPath('c'));
  StartWith({"--trash"});
  // Read once the form exists, so that lines the start itself may have logged are not taken for
  // the run's.
  const std::vector<std::string> log_before = LogLines();
  RunOver("c:\\MNT\\REF", "c:\\MNT\\SWEEP");
  ASSERT_EQ(boxes.size(), 1u);
  const std::string text = ToUtf8ForDisplay(boxes[0].text);
  EXPECT_NE(text.find("ごみ箱へ移動できません: 削除対象c:\\mnt\\sweepのファイル"
                      "を受け取れるごみ箱がありません"),
            std::string::npos)
      << text;
  EXPECT_EQ(LogLines(), log_before);  // not even the run's first line
  EXPECT_EQ(Tree(drives.FsPath('c')), before);
  EXPECT_EQ(form->Button1.Caption(), Sjis("開始"));
}

// Leftovers of interrupted erasures go back where a run sweeps, alone: not
// in a folder the lists merely show, nor in the reference folder.
TEST_F(ModesTest, LeftoversGoBackInTheSweepFolderAlone) {
  WriteDuplicates();
  const std::string tag = ".dupereap-erasing-0123456789abcdef-";
  const std::string in_ref =
      drives.WriteFile('c', "REF/" + tag + "R.TXT", "same bytes");
  const std::string in_sweep =
      drives.WriteFile('c', "SWEEP/" + tag + "S.TXT", "same bytes");
  const std::string shown =
      drives.WriteFile('c', "ELSE/SUB/" + tag + "E.TXT", "else");
  StartWith({});
  form->DirectoryListBox1.MoveTo("c:\\ELSE");
  form->DirectoryListBox1.MoveTo("c:\\ELSE\\SUB");
  EXPECT_TRUE(fs::exists(shown));
  RunOver("c:\\REF", "c:\\SWEEP");
  // Put back, S.TXT was compared and erased as any other duplicate.
  EXPECT_TRUE(
      LogHas(Sjis("c:\\ref\\A.TXTとc:\\sweep\\S.TXTは同じファイルです")));
  EXPECT_FALSE(fs::exists(in_sweep));
  EXPECT_FALSE(fs::exists(drives.HostPath('c', "SWEEP/S.TXT")));
  EXPECT_TRUE(fs::exists(in_ref));
  EXPECT_FALSE(fs::exists(drives.HostPath('c', "REF/R.TXT")));
  form->DirectoryListBox1.MoveTo("c:\\ELSE\\SUB");
  EXPECT_TRUE(fs::exists(shown));
  EXPECT_FALSE(fs::exists(drives.HostPath('c', "ELSE/SUB/E.TXT")));
}

TEST_F(ModesTest, ATrashInsideTheReferenceShowsTheErrorBoxAndStartsNoRun) {
  // The home trash below the reference folder: taking a file would change
  // the reference.
  WriteDuplicates();
  const std::string home = drives.HostPath('c', "REF");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  const auto before = Tree(drives.FsPath('c'));
  StartWith({"--trash"});
  const std::vector<std::string> log_before = LogLines();
  RunOver("c:\\REF", "c:\\SWEEP");
  ASSERT_EQ(boxes.size(), 1u);
  const std::string text = ToUtf8ForDisplay(boxes[0].text);
  EXPECT_NE(text.find("ごみ箱へ移動できません: 削除対象c:\\sweepのファイルのごみ箱"
                      "が比較元c:\\refの中にあります"),
            std::string::npos)
      << text;
  EXPECT_EQ(LogLines(), log_before);  // not even the run's first line
  EXPECT_EQ(Tree(drives.FsPath('c')), before);
}

TEST_F(ModesTest, HostFolderOfFindsTheFolderTheServicesName) {
  drives.MakeFolder('c', "Work/Old Files");
  drives.MakeFolder('c', "work2");
  files = drives.MakeServices();
  EXPECT_EQ(HostFolderOf(*files, "c:\\"), drives.HostPath('c'));
  EXPECT_EQ(HostFolderOf(*files, "c:\\work\\old files"),
            drives.HostPath('c', "Work/Old Files"));
  EXPECT_EQ(HostFolderOf(*files, "c:\\work\\missing"), std::nullopt);
  EXPECT_EQ(HostFolderOf(*files, "x:\\work"), std::nullopt);
}

// ---- The desktop entry ----

// The entry's groups: "Desktop Entry" and each "Desktop Action NAME", with
// their keys.
std::map<std::string, std::map<std::string, std::string>> DesktopGroups(
    const std::string& path) {
  std::map<std::string, std::map<std::string, std::string>> groups;
  // A file that cannot be opened gives no lines and so an empty map, which the test's first
  // assertion catches.
  std::ifstream in(path);
  std::string group;
  for (std::string line; std::getline(in, line);) {
    // Skipping empty lines also makes the calls of front and back below valid.
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      group = line.substr(1, line.size() - 2);
      continue;
    }
    const size_t eq = line.find('=');
    // Split at the first equals sign, so a value may hold more of them. Nothing is trimmed, a
    // repeated key keeps its last value, and a group without keys does not appear in the result.
    if (eq != std::string::npos) groups[group][line.substr(0, eq)] = line.substr(eq + 1);
  }
  return groups;
}

// Splits at white space alone and knows no quoting: "a b" in quotes would come out as two words.
// It suits Exec lines made of plain options.
std::vector<std::string> Words(const std::string& exec) {
  std::vector<std::string> words;
  std::istringstream in(exec);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TEST(DesktopEntry, EachActionStartsTheWindowInItsMode) {
  const std::string path = DUPEREAP_SOURCE_DIR "/packaging/dupereap.desktop";
  const auto groups = DesktopGroups(path);
  ASSERT_TRUE(groups.count("Desktop Entry"));
  const auto& entry = groups.at("Desktop Entry");
  EXPECT_EQ(entry.at("Actions"), "preview;trash;");
  const std::map<std::string, ErasureMode> expected = {
      {"Desktop Entry", ErasureMode::kErase},
      {"Desktop Action preview", ErasureMode::kPreview},
      {"Desktop Action trash", ErasureMode::kTrash}};
  // Together with the lookup of each expected group below, equal sizes rule out a further group
  // that the test does not know.
  EXPECT_EQ(groups.size(), expected.size());
  for (const auto& [group, mode] : expected) {
    ASSERT_TRUE(groups.count(group)) << group;
    const auto& keys = groups.at(group);
    EXPECT_FALSE(keys.at("Name").empty()) << group;
    if (group != "Desktop Entry") {
      EXPECT_TRUE(keys.count("Name[ja]")) << group;
    }
    // The Exec line's first word is the program's name, which is just what the parser expects in
    // front.
    const std::vector<std::string> words = Words(keys.at("Exec"));
    ASSERT_FALSE(words.empty()) << group;
    EXPECT_EQ(words[0], "dupereap") << group;
    std::string error;
    const std::optional<WindowArguments> args =
        ParseWindowArguments(words, error);
    ASSERT_TRUE(args) << group << ": " << error;
    EXPECT_EQ(ModeOf(*args), mode) << group;
    // One word means that just the program's name is left over: no option in the Exec line was
    // passed on to Qt instead of being understood.
    EXPECT_EQ(args->toolkit_arguments.size(), 1u) << group;
  }

  if (Shell("command -v desktop-file-validate").find("desktop-file-validate") ==
      std::string::npos) {
    GTEST_SKIP() << "desktop-file-validate is not installed";
  }
  // Shell drops the exit status, so success is made visible as a word. The exact comparison also
  // fails if the validator prints a remark and still succeeds.
  const std::string said = Shell("desktop-file-validate " + Quoted(path) +
                                 " && echo valid");
  EXPECT_EQ(said, "valid\n");
}

}  // namespace
}  // namespace dupereap::testing
