#pragma once
// The scan of a run: every word of the input handed to the run's pair
// writer, counted, the progress shown, and a stop signal obeyed between
// words.
#include "core/console/console.hpp"
#include "core/run/input_file.hpp"
#include "core/scan/scanner.hpp"
#include "core/scan/threaded_scan.hpp"

#include <cstdint>

namespace rune {

// Returns the number of words handed on. ahead gives the work done on
// words before write_pair sees them (see ScanThreads); the number of
// threads is the machine's.
std::uint64_t scan_words(Console& console, const ScanParameters& parameters, const InputFile& input,
                         const NotedWordHandler& write_pair, const ScanThreads& ahead = {});

} // namespace rune
