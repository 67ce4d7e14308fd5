/*
 * Both forms of the comparison pass the pair straight to CompareFiles, so they differ only in
 * whether the caller learns why a pair was not compared.
 */
#include "engine/content_comparer.h"

#include "engine/files_identical.h"

namespace dupereap {

std::optional<ComparedPair> BlockContentComparer::Compare(
    const std::string& reference_path, const std::string& sweep_path) {
  return CompareFiles(files_, yielder_, reference_path, sweep_path);
}

std::optional<ComparedPair> BlockContentComparer::CompareTellingWhyNot(
    const std::string& reference_path, const std::string& sweep_path,
    std::optional<NotComparedCause>& not_compared) {
  // The two middle arguments are spelled out only to reach the last, through which CompareFiles
  // fills the caller's cause.
  return CompareFiles(files_, yielder_, reference_path, sweep_path, nullptr,
                      OneFileUnderTwoPaths::kCompared, &not_compared);
}

}  // namespace dupereap
