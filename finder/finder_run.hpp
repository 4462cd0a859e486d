#pragma once
#include "core/command_line.hpp"
#include "core/console.hpp"
#include "core/diagnostics.hpp"

namespace rune {

// The finder's run: every word found is written twice, the second line
// ready for a human translator to overwrite.
void run_finder(Console& console, Diagnostics& diagnostics, const CommandLine& line);

} // namespace rune
