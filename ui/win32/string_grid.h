// The string grid as the program uses it: a hidden control. The inventory a
// grid holds in the window's design is kept beside it by the form.
#pragma once

#include "ui/vcl/controls.h"

namespace dupereap::vcl {

class TStringGrid : public TWinControl {
 public:
  explicit TStringGrid(TWinControl* parent);
};

}  // namespace dupereap::vcl
