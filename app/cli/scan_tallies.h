// What the scans met beside the files they listed: the entries the DOS view
// left out and the files of interrupted erasures put back. A folder listed
// from both sides, or twice, is one folder: each is counted by its host
// path, once.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "dos/file_services.h"

namespace dupereap::cli {

// The entries the DOS view left out of the folders the scans listed, each
// host path once.
class LeftOutTally {
 public:
  // A path told again keeps the cause it was first told with: false.
  bool Add(const LeftOutEntry& entry);
  int64_t Count(LeftOutCause cause) const;
  // Host path -> cause, sorted by the bytes of the paths.
  const std::map<std::string, LeftOutCause>& Entries() const {
    return entries_;
  }

 private:
  std::map<std::string, LeftOutCause> entries_;
};

// The files left by interrupted erasures that the run's searches put back
// (or, in a dry run, would), each temporary path once.
class PutBackTally {
 public:
  // False for a temporary path told before (a folder both sides list).
  bool Add(const PutBackEntry& entry);
  int64_t Count() const { return static_cast<int64_t>(entries_.size()); }

 private:
  std::map<std::string, std::string> entries_;  // temporary -> own path
};

}  // namespace dupereap::cli
