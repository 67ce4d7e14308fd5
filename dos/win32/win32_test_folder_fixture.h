// For the Win32 services' tests: a fresh folder under the temp folder with
// drive folders c and d, written and changed through the system's own
// calls, behind the services' back.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dos/dos_error.h"
#include "dos/file_services.h"

namespace dupereap::win32::testing {

// UTF-16 of a UTF-8 literal, and back.
std::wstring W(const std::string& utf8);
std::string U(const std::wstring& wide);

// Removes `path` and all below it, never entering a reparse point (a link
// goes as itself), read-only entries too.
void RemoveTree(const std::wstring& path);

// True when the program runs under Wine.
bool UnderWine();

class Win32ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The host path ("\\?\" form) of `relative` (with '\') under drive c.
  std::wstring Host(const std::wstring& relative, char drive = 'c') const;
  // Writes a file (folders on the way made); its host path.
  std::wstring Write(const std::wstring& relative, const std::string& bytes,
                     char drive = 'c') const;
  std::wstring MakeFolder(const std::wstring& relative, char drive = 'c') const;
  void SetAttributes(const std::wstring& relative, DWORD attributes) const;
  bool HostExists(const std::wstring& relative) const;
  // Under Wine only: runs the shell `script` in drive c's folder as a Linux
  // program, for what Wine's own calls cannot make there (two names equal
  // ignoring case, a Linux symbolic link). False when it cannot be run.
  bool RunOnLinuxSide(const std::string& script) const;

  // The services on drives c and d.
  std::unique_ptr<FileServices> Services() const;

  std::wstring root_;  // the test's own folder, "\\?\" form
};

// The names a search finds, in order.
std::vector<std::string> Names(FileServices& files, const std::string& pattern,
                               int attr);

// The DOS code `f` raises, or 0.
template <typename F>
int CodeOf(F&& f) {
  try {
    f();
  } catch (const IOError& e) {
    return e.Code();
  }
  return 0;
}

}  // namespace dupereap::win32::testing
