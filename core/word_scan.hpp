#pragma once
// The scan of a run: every word of the input handed to the run's pair
// writer, counted, the progress shown, and a stop signal obeyed between
// words.
#include "core/console.hpp"
#include "core/input_file.hpp"
#include "core/scanner.hpp"

#include <cstdint>

namespace rune {

// Returns the number of words handed on. preview, when given, sees most
// words a few words before write_pair does (see ScanThreads).
std::uint64_t scan_words(Console& console, const ScanParameters& parameters, const InputFile& input,
                         const WordHandler& write_pair, const WordHandler& preview = {});

} // namespace rune
