/*
 * Answers option queries from the arguments copied at construction; a value outside the four cases
 * reads as not checked.
 */
#include "app/cli/fixed_options.h"

namespace dupereap::cli {

bool FixedOptions::IsChecked(RunOption option) const {
  switch (option) {
    case RunOption::kReferenceSubfolders:
      return args_.reference_subfolders;
    case RunOption::kSweepSubfolders:
      return args_.sweep_subfolders;
    case RunOption::kForce:
      return args_.force;
    case RunOption::kRemoveEmptyFolders:
      return args_.remove_empty_folders;
  }
  return false;
}

}  // namespace dupereap::cli
