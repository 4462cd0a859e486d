#pragma once
#include "core/console/console.hpp"
#include "core/console/diagnostics.hpp"
#include "core/run/command_line.hpp"

namespace rune {

// The translator's run: every word found is followed by its translation
// from the master dictionary, or by the word itself.
void run_translator(Console& console, Diagnostics& diagnostics, const CommandLine& line);

} // namespace rune
