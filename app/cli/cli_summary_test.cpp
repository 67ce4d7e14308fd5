// The tool's summary on standard error, --quiet and --verbose, and the
// progress line while listing, checked against what the run left on disk.
// On Windows, the entries left out are those Windows can hold (names
// without a Shift-JIS form), and the progress line, drawn on a POSIX
// pseudo-terminal, is left out.
#include "app/cli/cli_fixture.h"

namespace {

using namespace dupereap::cli::testing;

TEST_F(CliTest, SummaryCountsWhatTheRunDidOnDisk) {
  const fs::path ref = Dir("ref"), sweep = Dir("sweep");
  Write("ref/A.TXT", "alpha");
  Write("ref/B", std::string(1500, 'b'));
  Write("ref/R", "read only");
  Write("sweep/A.TXT", "alpha");
  Write("sweep/SUB/DEEP/B", std::string(1500, 'b'));
  fs::permissions(Write("sweep/R", "read only"), fs::perms::owner_write,
                  fs::perm_options::remove);
  Write("sweep/KEEP", "no duplicate");
  Write("sweep/caf\xC3\xA9", "alpha");  // é: no Shift-JIS form
#ifdef _WIN32
  // Windows forbids what DOS forbids and ignores letter case itself; links
  // need a privilege a test does not have.
  const std::string left_out =
      "dupereap-cli: 1 entry left out of the DOS view: 1 without a "
      "Shift-JIS form\n";
#else
  Write("sweep/a:b", "alpha");          // ':' is forbidden in DOS
  Write("sweep/X", "alpha");            // X and x: a case collision
  Write("sweep/x", "alpha");
  fs::create_symlink("A.TXT", sweep / "lnk");
  ASSERT_EQ(mkfifo((sweep / "fifo").c_str(), 0644), 0);
  const std::string left_out =
      "dupereap-cli: 6 entries left out of the DOS view: 1 without a "
      "Shift-JIS form; 1 with a name DOS forbids; 2 in case collisions; "
      "2 links, FIFOs, sockets or devices\n";
#endif
  std::map<fs::path, uintmax_t> sizes;
  std::set<fs::path> folders;
  for (const auto& e : fs::recursive_directory_iterator(sweep)) {
    if (e.is_directory()) folders.insert(e.path());
    if (e.is_regular_file()) sizes[e.path()] = e.file_size();
  }

  Outcome o = RunCli({"--remove-empty-folders", ref.string(), sweep.string()});
  // The read-only duplicate R is left.
  EXPECT_EQ(o.status, 3) << o.err;
  int erased = 0;
  uintmax_t freed = 0;
  for (const auto& [path, size] : sizes) {
    if (fs::exists(fs::symlink_status(path))) continue;
    ++erased;
    freed += size;
  }
  const auto removed =
      std::count_if(folders.begin(), folders.end(),
                    [](const fs::path& p) { return !fs::exists(p); });
  EXPECT_EQ(erased, 2);
  EXPECT_EQ(freed, 1505u);
  EXPECT_EQ(removed, 2);
  EXPECT_TRUE(fs::exists(sweep / "R"));
  EXPECT_EQ(std::count(o.lines.begin(), o.lines.end(),
                       Dos(sweep) + "\\Rを削除できませんでした"),
            1);
  EXPECT_EQ(o.err,
            "dupereap-cli: listed 3 reference files and 4 sweep files\n"
            "dupereap-cli: erased 2 duplicates, 1.5 kB freed (1,505 bytes); "
            "1 erasure failed; 2 folders removed\n"
            "dupereap-cli: 1 erasure failed: 1 needs --force\n" +
                left_out);
}

TEST_F(CliTest, QuietLeavesTheSummaryOutAndVerboseListsEachLeftOutEntry) {
  // REFERENCE inside SWEEP: its folder is listed from both sides, and its
  // entries left out count once.
  const fs::path sweep = Dir("sweep"), ref = Dir("sweep/ref");
  Write("sweep/ref/A", "same");
  Write("sweep/ref/caf\xC3\xA9", "x");
  Write("sweep/B", "same");
  Write("sweep/\xF0\x9F\x98\x80", "x");  // an emoji
  // Sorted by the bytes of the host paths.
  const auto left_out = [&sweep](const std::string& cause,
                                 const std::string& relative) {
    return "dupereap-cli: left out (" + cause + "): " + sweep.string() +
           fs::path("/").make_preferred().string() + relative + "\n";
  };
#ifdef _WIN32
  // Windows forbids what DOS forbids; links need a privilege a test does
  // not have.
  const std::string summary =
      "dupereap-cli: listed 1 reference file and 2 sweep files\n"
      "dupereap-cli: erased 1 duplicate, 4 bytes freed; 0 erasures failed; "
      "0 folders removed\n"
      "dupereap-cli: 2 entries left out of the DOS view: 2 without a "
      "Shift-JIS form\n";
  const std::string each =
      left_out("no Shift-JIS form", "ref\\caf\xC3\xA9") +
      left_out("no Shift-JIS form", "\xF0\x9F\x98\x80");
#else
  Write("sweep/ref/a|b", "x");
  Write("sweep/new\nline", "x");         // listed with the line end escaped
  fs::create_symlink("B", sweep / "to B");
  const std::string summary =
      "dupereap-cli: listed 1 reference file and 2 sweep files\n"
      "dupereap-cli: erased 1 duplicate, 4 bytes freed; 0 erasures failed; "
      "0 folders removed\n"
      "dupereap-cli: 5 entries left out of the DOS view: 2 without a "
      "Shift-JIS form; 2 with a name DOS forbids; 1 link, FIFO, socket or "
      "device\n";
  const std::string each = left_out("a name DOS forbids", "new\\x0Aline") +
                           left_out("a name DOS forbids", "ref/a|b") +
                           left_out("no Shift-JIS form", "ref/caf\xC3\xA9") +
                           left_out("link, FIFO, socket or device", "to B") +
                           left_out("no Shift-JIS form", "\xF0\x9F\x98\x80");
#endif
  struct Case {
    std::vector<std::string> options;
    std::string err;
  };
  const Case cases[] = {
      {{}, summary},
      {{"--quiet"}, ""},
      {{"-q"}, ""},
      {{"--verbose"}, summary + each},
      {{"-v"}, summary + each},
      {{"-v", "-q"}, ""},  // the later one counts
      {{"-q", "-v"}, summary + each},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    Write("sweep/B", "same");
    std::vector<std::string> args = c.options;
    args.push_back(ref.string());
    args.push_back(sweep.string());
    const Outcome o = RunCli(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, c.err);
    EXPECT_FALSE(fs::exists(sweep / "B"));
    EXPECT_EQ(o.lines.back(), "終了しました");
  }
}

#ifndef _WIN32
// On a terminal, the progress line tells the files listed so far while the
// scans run. The tool's standard output is a pipe filled to just the room
// for the two lines before the reference side's count: the tool then waits
// on that line, between its scans, for longer than the line's interval, so
// that the sweep scan's first yield shows the reference side's whole count.
TEST_F(CliTest, ProgressLineShowsTheListingOnATerminal) {
  const fs::path ref = Dir("ref"), sweep = Dir("sweep");
  Write("ref/A", "same");
  Write("ref/SUB/B", "other");
  Write("ref/SUB/C", "third");
  Write("sweep/A", "same");
  Write("sweep/D", "fourth");
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
    GTEST_SKIP() << "no pseudo-terminal here";
  }
  const int far_end = open(ptsname(terminal), O_RDWR | O_NOCTTY);
  ASSERT_GE(far_end, 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(far_end, &raw), 0);
  cfmakeraw(&raw);  // the bytes as written, no line ends turned into CR LF
  ASSERT_EQ(tcsetattr(far_end, TCSANOW, &raw), 0);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(fcntl(out[0], F_SETPIPE_SZ, 4096), 4096);
  const std::string room_for = "処理を開始します\n比較元ファイル検索中\n";
  const std::string filler(4096 - room_for.size(), '.');
  ASSERT_EQ(write(out[1], filler.data(), filler.size()),
            static_cast<ssize_t>(filler.size()));

  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(far_end, STDERR_FILENO);
    close(out[0]);
    close(terminal);
    PinMessageLanguage();  // the designed lines, as the runner's
    const std::string program = DUPEREAP_CLI;
    execl(program.c_str(), program.c_str(), ref.c_str(), sweep.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(far_end);
  std::string shown;
  std::thread terminal_reader([&] {
    char buffer[4096];
    // EIO once the tool, the far end's last holder, has gone.
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) {
      shown.append(buffer, static_cast<size_t>(n));
    }
  });
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int available = 0; ioctl(out[0], FIONREAD, &available) == 0 &&
                          available < 4096 &&
                          std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The reference scan is done by now and the tool waits on its next line.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const std::string log = ReadAll(out[0]);
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  terminal_reader.join();
  close(terminal);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << shown;
  EXPECT_EQ(log.substr(0, filler.size()), filler);
  EXPECT_NE(log.find("比較元3件検索しました\n"), std::string::npos) << log;

  const std::string clear = "\r\033[K";
  const std::string first = clear + "listing: 0 reference files, 0 sweep files";
  const std::string between =
      clear + "listing: 3 reference files, 0 sweep files";
  const size_t at_first = shown.find(first);
  const size_t at_between = shown.find(between);
  EXPECT_NE(at_first, std::string::npos) << shown;
  EXPECT_NE(at_between, std::string::npos) << shown;
  EXPECT_LT(at_first, at_between) << shown;
  // At most one drawing per interval: the reference scan's second folder
  // came right after its first.
  EXPECT_EQ(shown.find("listing: 1 reference file,"), std::string::npos)
      << shown;
  // The sweep's progress takes the line over, its longer text cleared.
  EXPECT_NE(shown.find(clear + "  0% (0/2)", at_between), std::string::npos)
      << shown;
  // Cleared at the end: the summary starts a line of its own.
  const size_t at_summary =
      shown.find("dupereap-cli: listed 3 reference files");
  ASSERT_NE(at_summary, std::string::npos) << shown;
  EXPECT_EQ(shown.substr(at_summary - clear.size(), clear.size()), clear)
      << shown;
  EXPECT_EQ(shown.find("listing:", at_summary), std::string::npos) << shown;
}
#endif

// A dry run prints the log of the run that follows it, and changes nothing
// on the disk: no erasure, no attribute reset, no folder removed.

}  // namespace

namespace {

// The summary says what became of the duplicates: erased, moved to the
// trash, or only previewed.
TEST_F(CliTest, SummarySaysWhatBecameOfTheDuplicates) {
  struct Case {
    const char* option;
    const char* second_line;
  };
  const Case cases[] = {
      {"", "dupereap-cli: erased 1 duplicate, 4 bytes freed; 0 erasures "
           "failed; 0 folders removed"},
#ifndef _WIN32  // no trash there (cli_test.cpp: TrashIsRefused...)
      {"--trash", "dupereap-cli: moved 1 duplicate to the trash, 4 bytes in "
                  "all; 0 moves failed; 0 folders removed"},
#endif
      {"--dry-run", "dupereap-cli: dry run: would erase 1 duplicate, 4 bytes "
                    "to free; 0 erasures would fail; 0 folders would be "
                    "removed; nothing was changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    Write("ref/A.TXT", "same");
    Write("sweep/A.TXT", "same");
    std::vector<std::string> args;
    if (*c.option != '\0') args.push_back(c.option);
    args.push_back(Dir("ref").string());
    args.push_back(Dir("sweep").string());
    StdoutSetup setup;
    const std::string trash = Dir("xdg").string();
    setup.xdg_data_home = trash.c_str();
    const Outcome o = RunCli(args, {}, setup);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<std::string> err = Lines(o.err);
    ASSERT_GE(err.size(), 2u) << o.err;
    EXPECT_EQ(err[1], c.second_line);
  }
}

}  // namespace
