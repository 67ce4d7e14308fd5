// The pieces the DOS view's fuzz target makes host names of, the DOS forms
// the rules give them, and the scene its trees are built in: a temporary
// folder kept across inputs, with drive d: and a file outside every drive.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "dos/dos_error.h"
#include "dos/file_services.h"
#include "dos/posix/posix_file_services.h"
#include "fuzz/dos_view_check.h"
#include "fuzz/fuzz_check.h"
#include "text/cp932.h"
#include "text/sjis_text.h"

namespace dupereap::dos_view_fuzz {

namespace {

// The JIS forms that Linux writes, each with the Windows twin that its CP932
// byte pair converts back to (glibc's CP932).
const std::pair<std::string_view, std::string_view> kJisTwins[] = {
    {"\xE3\x80\x9C", "\xEF\xBD\x9E"},  // 〜 ～
    {"\xE2\x88\x92", "\xEF\xBC\x8D"},  // − －
    {"\xE2\x80\x94", "\xE2\x80\x95"},  // — ―
    {"\xE2\x80\x96", "\xE2\x88\xA5"},  // ‖ ∥
    {"\xC2\xA2", "\xEF\xBF\xA0"},      // ¢ ￠
    {"\xC2\xA3", "\xEF\xBF\xA1"},      // £ ￡
    {"\xC2\xAC", "\xEF\xBF\xA2"},      // ¬ ￢
};

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
  return remove(path);
}

}  // namespace

// Pieces that host names are made of (UTF-8): letters that fold together,
// double-byte characters that fold together only in their second byte
// (ア 83 41 and ヂ 83 61), a character whose second byte is 0x5C (表), JIS
// forms that take the byte pair of their Windows twin, so that the two
// forms of one name fold together (〜 and ～ 81 60, − and － 81 7C, ¢ and
// ￠ 81 91, — and ― 81 5C, ‖ and ∥ 81 61), names without a CP932 form or
// without a way back (¥ converts but not back, é has none, 0xFF is no
// UTF-8), bytes DOS forbids, dots and the NUL device.
// clang-format off
const char* const kPieces[] = {
    "a", "A", "b", "B", "x.txt", "X.TXT", ".", "..", "~", " ", "nul", "NuL",
    "con",
    "\xE8\xA1\xA8",  // 表 (CP932 95 5C)
    "\xE3\x82\xA2",  // ア (83 41)
    "\xE3\x83\x82",  // ヂ (83 61)
    "\xEF\xBD\xB1",  // ｱ, half width (B1)
    "\xEF\xBD\x9E",  // ～ (81 60)
    "\xE3\x80\x9C",  // 〜: the byte pair of ～, 81 60
    "\xC2\xA5",       // ¥: converts to 5C, which comes back as '\'
    "\xC3\xA9",       // é: no CP932 form
    "\xFF",           // no UTF-8
    "\xE8\xA1",       // cut UTF-8
    "\xE2\x91\xA0",  // ① (87 40)
    "*", "?", ":", "\\", "\"", "<", "|", "\x01", "\x7F",
    "\xEF\xBC\xA1",  // Ａ (82 60)
    "\xEF\xBD\x81",  // ａ (82 81)
    "\xE2\x88\x92",  // −: the byte pair of －, 81 7C
    "\xEF\xBC\x8D",  // －
    "\xC2\xA2",       // ¢: the byte pair of ￠, 81 91
    "\xEF\xBF\xA0",  // ￠
    "\xE2\x80\x94",  // —: the byte pair of ―, 81 5C
    "\xE2\x80\x95",  // ―
    "\xE2\x80\x96",  // ‖: the byte pair of ∥, 81 61, folding with 、 81 41
    "\xE2\x88\xA5",  // ∥
};

// clang-format on
const size_t kPieceCount = sizeof(kPieces) / sizeof(kPieces[0]);

bool IsOwnForbidden(std::string_view dos_name) {
  for (size_t i = 0; i < dos_name.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(dos_name[i]);
    if (IsLeadByte(b)) {
      ++i;
      continue;
    }
    if (b < 0x20) return true;
    switch (b) {
      case '\\':
      case '/':
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|':
        return true;
      default:
        break;
    }
  }
  return false;
}

bool HasOwnByte(std::string_view dos_name, unsigned char byte) {
  for (size_t i = 0; i < dos_name.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(dos_name[i]);
    if (IsLeadByte(b)) {
      ++i;
    } else if (b == byte) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> DosFormOf(std::string host_name) {
  for (const auto& [jis, twin] : kJisTwins) {
    for (size_t at = host_name.find(jis); at != std::string::npos;
         at = host_name.find(jis, at + twin.size())) {
      host_name.replace(at, jis.size(), twin);
    }
  }
  return Utf8ToCp932(host_name);
}

const std::optional<std::string>& CandidateName(const Entry& e) {
  return e.dos_name;
}

void RemoveTree(const std::string& path) {
  nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

void WriteFile(const std::string& path, const std::string& content) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return;
  FUZZ_CHECK(write(fd, content.data(), content.size()) ==
             static_cast<ssize_t>(content.size()));
  close(fd);
}

const Scene& TheScene() {
  static Scene* scene = [] {
    auto* s = new Scene;
    const char* tmp = getenv("TMPDIR");
    std::string templ =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/dupereap-dos-view-XXXXXX";
    FUZZ_CHECK(mkdtemp(templ.data()) != nullptr);
    s->base = templ;
    s->c_root = s->base + "/c";
    s->d_root = s->base + "/d";
    s->missing = s->base + "/missing";
    s->outside_file = s->base + "/outside/SECRET.TXT";
    FUZZ_CHECK(mkdir(s->d_root.c_str(), 0755) == 0);
    FUZZ_CHECK(mkdir((s->base + "/outside").c_str(), 0755) == 0);
    // Read-only, so that no erase may take it.
    WriteFile(s->d_root + "/F.TXT", s->d_file_content);
    chmod((s->d_root + "/F.TXT").c_str(), 0444);
    WriteFile(s->outside_file, s->secret);
    // The drive folders go when the fuzzer ends.
    atexit([] { RemoveTree(TheScene().base); });
    return s;
  }();
  return *scene;
}

std::pair<dev_t, ino_t> LstatId(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return {0, 0};
  return {st.st_dev, st.st_ino};
}

}  // namespace dupereap::dos_view_fuzz
