// What must hold before a run of the window may start, asked by the start
// button's click before the run's first line (the tool checks its folders
// once, before its one run).
#pragma once

#include <string>

namespace dupereap {

// Raises the Error the error box then shows, and the run does not start.
class RunStartCheck {
 public:
  virtual ~RunStartCheck() = default;
  // `sweep_folder`, `reference_folder`: the two sides' folders, as their
  // lists show them.
  virtual void BeforeRun(const std::string& sweep_folder,
                         const std::string& reference_folder) = 0;
};

}  // namespace dupereap
