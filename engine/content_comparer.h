// The content test of a candidate pair. The run asks it only for pairs of
// equal size text at different paths naming different files; a quicker test
// (digests, say) can stand in front of the block comparison as long as it
// answers exactly as the block comparison would.
#pragma once

#include <optional>
#include <string>

#include "engine/run_events.h"
#include "engine/run_ports.h"
#include "dos/file_services.h"

namespace dupereap {

class ContentComparer {
 public:
  virtual ~ContentComparer() = default;
  // The pair's identities as proved, when both files hold the same bytes
  // (engine/files_identical.h); nothing otherwise. Errors of the file
  // services pass through.
  virtual std::optional<ComparedPair> Compare(
      const std::string& reference_path, const std::string& sweep_path) = 0;
  // As Compare, and tells in `not_compared` why the pair was not compared
  // when its stamps did not settle (CompareFiles); left empty otherwise. A
  // test that tells no such cause keeps the default.
  virtual std::optional<ComparedPair> CompareTellingWhyNot(
      const std::string& reference_path, const std::string& sweep_path,
      std::optional<NotComparedCause>& /*not_compared*/) {
    return Compare(reference_path, sweep_path);
  }
};

// CompareFiles itself.
class BlockContentComparer : public ContentComparer {
 public:
  BlockContentComparer(FileServices& files, Yielder& yielder)
      : files_(files), yielder_(yielder) {}
  std::optional<ComparedPair> Compare(const std::string& reference_path,
                                      const std::string& sweep_path) override;
  std::optional<ComparedPair> CompareTellingWhyNot(
      const std::string& reference_path, const std::string& sweep_path,
      std::optional<NotComparedCause>& not_compared) override;

 private:
  FileServices& files_;
  Yielder& yielder_;
};

}  // namespace dupereap
