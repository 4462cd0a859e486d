#pragma once
// The scan of a run: every word of the input handed to the run's pair
// writer, counted, the progress shown, and a stop signal obeyed between
// words.
#include "core/console/console.hpp"
#include "core/run/input_file.hpp"
#include "core/scan/file_scan.hpp"
#include "core/scan/scanner.hpp"
#include "core/scan/threaded_scan.hpp"

#include <cstdint>
#include <optional>

namespace rune {

// Started when it is made (the workers, if any, scan ahead while the run
// writes its header and search line), then drained. ahead gives the work
// done on words before write_pair sees them (see ScanThreads); the number
// of threads is the machine's.
class WordScan {
public:
    WordScan(Console& console, const ScanParameters& parameters, const InputFile& input, const ScanThreads& ahead = {});
    WordScan(const WordScan&) = delete;
    WordScan& operator=(const WordScan&) = delete;
    // Returns the number of words handed on.
    std::uint64_t drain(const NotedWordHandler& write_pair);

private:
    Console& console_;
    const InputFile& input_;
    std::uint64_t counter_ = 0;
    ScanThreads threads_; // with progress shown after the words taken in batches
    std::optional<FileScan> scan_;
};

} // namespace rune
