#pragma once
#include "console.hpp"

#include <string>

namespace rune {

// The finder's run: every word found is written twice, the second line
// ready for a human translator to overwrite.
void run_finder(Console& console, const std::string& input_name, const std::string& dictionary_name);

} // namespace rune
