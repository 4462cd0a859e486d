#pragma once
#include "console.hpp"

#include <string>

namespace rune {

// The translator's run: every word found is followed by its translation
// from the master dictionary, or by the word itself.
void run_translator(Console& console, const std::string& input_name, const std::string& dictionary_name);

} // namespace rune
