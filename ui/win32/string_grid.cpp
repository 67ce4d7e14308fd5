/*
 * Wraps the system's STATIC class, adding no style bits or behaviour.
 */
#include "ui/vcl/string_grid.h"

#include <windows.h>

namespace dupereap::vcl {

TStringGrid::TStringGrid(TWinControl* parent)
    : TWinControl(parent, L"STATIC", 0) {}

}  // namespace dupereap::vcl
