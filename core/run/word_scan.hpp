#pragma once
// The scan of a run: every word of the input handed to the run's pair
// writer, counted, the progress shown, and a stop signal obeyed between
// words.
#include "core/console/console.hpp"
#include "core/run/input_file.hpp"
#include "core/scan/file_scan.hpp"
#include "core/scan/scanner.hpp"
#include "core/scan/threaded_scan.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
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
    // The same for a pair writer that may hold words and write them later,
    // in order: take returns how many words it wrote on this call, and
    // finish writes the rest, also before a batch of the workers' pairs is
    // written. The progress counts the words written, so the screen shows
    // what a pair writer that holds nothing would show.
    using HoldingWriter = std::function<std::size_t(std::string_view word, std::uint64_t note)>;
    std::uint64_t drain(const HoldingWriter& take, const std::function<std::size_t()>& finish);

private:
    Console& console_;
    const InputFile& input_;
    std::uint64_t counter_ = 0;
    std::function<std::size_t()> finish_; // of the pair writer that holds words, while draining
    void show_written(std::size_t words);
    ScanThreads threads_; // with progress shown after the words taken in batches
    std::optional<FileScan> scan_;
};

} // namespace rune
