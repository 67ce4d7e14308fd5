// The string grid as the program uses it: hidden, holding one side's file
// inventory.
#pragma once

#include "engine/file_inventory.h"
#include "platform/vcl/controls.h"

namespace dupereap::vcl {

class TStringGrid : public TWinControl {
 public:
  explicit TStringGrid(TWinControl* parent);
  FileInventory& Inventory() { return inventory_; }
  const FileInventory& Inventory() const { return inventory_; }

 private:
  FileInventory inventory_;
};

}  // namespace dupereap::vcl
