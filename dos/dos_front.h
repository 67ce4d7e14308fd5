// The calls of the contract that every host's front makes the same way over
// the DOS core: the drives, the current directories and the searches
// (dos_drives.h, dos_search_rules.h and each host's directory search), in
// the contract's forms given by the one error model (dos_result.h). Written
// once here so that the hosts cannot drift apart on them again.
//
// Each call holds the guard its host's front names for it, so that each host
// keeps its own threading: the POSIX front lets look-ups share its views and
// starts a search only while nothing changes the disk; the Win32 front has
// one lock for everything. A front derives from DosFront<ItsOwnClass>, makes
// DosFront a friend, and supplies:
//
//   drives()          its drive table (a DosDriveTable), const and not
//   walker()          what CHDIR's walk through the folders is given
//   search()          its directory search: First(pattern, attr, rec) and
//                     SetLeftOutObserver(observer)
//   NextEntry(rec)    the next entry of a search under way (an error_code)
//   LookGuard()       held to read the drives
//   DrivesGuard()     held to change them, and to set the search's observer
//   SearchGuard()     held to start a search
//   NextGuard()       held for a search under way (may hold nothing)
//
// Each guard is returned by value and held for the call.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dos/dos_result.h"
#include "dos/file_services.h"

namespace dupereap {

template <typename Front>
class DosFront : public FileServices {
 public:
  std::vector<char> Drives() const override {
    [[maybe_unused]] const auto guard = self().LookGuard();
    return self().drives().Letters();
  }

  char CurrentDrive() const override {
    [[maybe_unused]] const auto guard = self().LookGuard();
    return self().drives().Current();
  }

  std::string GetDir(char drive) const override {
    [[maybe_unused]] const auto guard = self().LookGuard();
    return ValueOrRaise(self().drives().GetDir(drive));
  }

  void ChDir(const std::string& path) override {
    [[maybe_unused]] const auto guard = self().DrivesGuard();
    RaiseOnError(self().drives().ChDir(path, self().walker()));
  }

  int FindFirst(const std::string& pattern, int attr, SearchRec& rec) override {
    [[maybe_unused]] const auto guard = self().SearchGuard();
    FindClose(rec);
    return NegatedCode(self().search().First(pattern, attr, rec));
  }

  int FindNext(SearchRec& rec) override {
    [[maybe_unused]] const auto guard = self().NextGuard();
    return NegatedCode(Front::NextEntry(rec));
  }

  void FindClose(SearchRec& rec) override {
    [[maybe_unused]] const auto guard = self().NextGuard();
    rec.state.reset();
  }

  void SetLeftOutObserver(
      std::function<void(const LeftOutEntry&)> observer) override {
    [[maybe_unused]] const auto guard = self().DrivesGuard();
    self().search().SetLeftOutObserver(std::move(observer));
  }

 private:
  const Front& self() const { return static_cast<const Front&>(*this); }
  Front& self() { return static_cast<Front&>(*this); }
};

}  // namespace dupereap
