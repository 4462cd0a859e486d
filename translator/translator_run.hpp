#pragma once
#include "core/command_line.hpp"
#include "core/console.hpp"
#include "core/diagnostics.hpp"

namespace rune {

// The translator's run: every word found is followed by its translation
// from the master dictionary, or by the word itself.
void run_translator(Console& console, Diagnostics& diagnostics, const CommandLine& line);

} // namespace rune
