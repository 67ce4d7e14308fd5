/*
 * Backs the grid with a plain QWidget that Tab and clicks cannot focus.
 */
#include "ui/vcl/string_grid.h"

namespace dupereap::vcl {

TStringGrid::TStringGrid(TWinControl* parent)
    : TWinControl(parent, new QWidget) {
  Widget()->setFocusPolicy(Qt::NoFocus);
}

}  // namespace dupereap::vcl
