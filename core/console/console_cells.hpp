#pragma once
// The screen as character cells, for a console that is drawn cell by cell
// rather than by sequences (the classic Windows console with its legacy
// option). A two-byte character fills two cells, as on the 80x25 screen.
#include "core/console/screen.hpp"
#include "core/platform/platform.hpp"

#include <vector>

namespace rune {

// Screen::rows rows of Screen::columns cells, row by row.
std::vector<platform::ConsoleCell> console_cells(const Screen& screen);

} // namespace rune
