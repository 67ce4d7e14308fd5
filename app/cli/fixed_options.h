// The run's check boxes for a terminal: the options as the command line set
// them, the same at every reading (no one can tick a box during the run).
#pragma once

#include "app/cli/cli_arguments.h"
#include "engine/run_ports.h"

namespace dupereap::cli {

class FixedOptions : public RunOptions {
 public:
  explicit FixedOptions(const CliArguments& args) : args_(args) {}
  bool IsChecked(RunOption option) const override;

 private:
  CliArguments args_;
};

}  // namespace dupereap::cli
