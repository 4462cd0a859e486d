#pragma once
#include "core/console/console.hpp"
#include "core/console/diagnostics.hpp"
#include "core/run/command_line.hpp"

namespace rune {

// The finder's run: every word found is written twice, the second line
// ready for a human translator to overwrite.
void run_finder(Console& console, Diagnostics& diagnostics, const CommandLine& line);

} // namespace rune
