// The tool's log in the language of its locale variables: English under an
// English locale, the designed Japanese lines byte for byte under any
// other (C and POSIX whatever LANGUAGE says); its own messages on standard
// error are English in both.
#include <string>
#include <vector>

#include "app/cli/cli_fixture.h"

namespace {

using namespace dupereap::cli::testing;
using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

std::vector<std::string> JapaneseLog(const std::string& ref,
                                     const std::string& sweep) {
  return {
      "処理を開始します",
      "比較元ファイル検索中",
      "比較元1件検索しました",
      "削除対象ファイル検索中",
      "削除対象2件検索しました",
      ref + "\\A.TXTと" + sweep + "\\A.TXTは同じファイルです",
      sweep + "\\A.TXTを削除しました",
      "終了しました",
  };
}

std::vector<std::string> EnglishLog(const std::string& ref,
                                    const std::string& sweep) {
  return {
      "Starting",
      "Listing the reference files",
      "Found 1 reference files",
      "Listing the sweep files",
      "Found 2 sweep files",
      "Same content: " + ref + "\\A.TXT and " + sweep + "\\A.TXT",
      "Deleted " + sweep + "\\A.TXT",
      "Finished",
  };
}

TEST_F(CliTest, LogInTheLanguageOfTheLocale) {
  struct Case {
    const char* what;
    Environment environment;
    bool english;
  };
  const std::optional<std::string> unset;
  const Case cases[] = {
      {"LANG=en_US.UTF-8",
       {{"LC_ALL", unset}, {"LANG", "en_US.UTF-8"}}, true},
      {"LC_MESSAGES=en_GB over LANG=ja_JP.UTF-8",
       {{"LC_ALL", unset}, {"LC_MESSAGES", "en_GB"}, {"LANG", "ja_JP.UTF-8"}},
       true},
      {"LANGUAGE=en under LANG=de_DE.UTF-8",
       {{"LC_ALL", unset}, {"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "en"}}, true},
      {"the runner's own (LC_ALL=C)", {}, false},
      {"LC_ALL=POSIX over LANG=en_US.UTF-8",
       {{"LC_ALL", "POSIX"}, {"LANG", "en_US.UTF-8"}}, false},
      {"LANG=ja_JP.UTF-8", {{"LC_ALL", unset}, {"LANG", "ja_JP.UTF-8"}}, false},
      {"LANG=C.UTF-8 with LANGUAGE=en",
       {{"LC_ALL", unset}, {"LANG", "C.UTF-8"}, {"LANGUAGE", "en"}}, false},
      {"nothing set", {{"LC_ALL", unset}}, false},
  };
  std::string japanese_err, english_err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const fs::path ref = Dir("ref"), sweep = Dir("sweep");
    Write("ref/A.TXT", "same bytes");
    Write("sweep/A.TXT", "same bytes");
    Write("sweep/B.TXT", "other bytes");
    StdoutSetup setup;
    setup.environment = c.environment;
    const Outcome o = RunCli({ref.string(), sweep.string()}, {}, setup);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.lines, c.english ? EnglishLog(Dos(ref), Dos(sweep))
                                 : JapaneseLog(Dos(ref), Dos(sweep)));
    // The summary is the tool's own: the same words in either language
    // (the folders' names differ from run to run, the words do not).
    std::string& err = c.english ? english_err : japanese_err;
    if (err.empty()) err = o.err;
    EXPECT_EQ(o.err, err);
  }
  EXPECT_EQ(english_err, japanese_err);
}

}  // namespace
